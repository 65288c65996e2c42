// The window panels with 1,500 aircraft inside the radius, each against a
// floor measured in the same run.
//
// BM_SidebarListPaint paints the rows in view; its floor fills the same image
// and blits the same rows, prerendered from the list itself, at the same
// places (floor_us, ratio); ...Ratio2 at device pixel ratio 2; ...Live with
// the traffic moving between paints. BM_FillListImage is the fill alone.
// BM_SidebarFrame adds what a frame tick does to the sidebar (the filter pass
// over the whole list, the card's texts). BM_WindowFrame is a whole frame:
// the tick and the painting of the entire window, scope included, at device
// pixel ratio 1 and 2, against a floor that fills the window, blits one
// prerendered glyph per visible aircraft and blits the list's rows
// prerendered; it must fit in 16.7 ms.

#include "AirportDatabase.h"
#include "BenchClock.h"
#include "BenchTraffic.h"
#include "FollowedAircraftCard.h"
#include "RadarViewModel.h"
#include "RadarWindowView.h"
#include "RightSidebar.h"
#include "SidebarList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int aircraftCount = 1500;
constexpr double centerLat = 40.64;
constexpr double centerLon = -73.78;

class SteppingClock final : public MediaClock
{
public:
    double now() const override { return value; }
    double value = 100.0;
};

struct Fixture
{
    Fixture()
    {
        RadarCLIOptions options;
        options.customLat = centerLat;
        options.customLon = centerLon;
        options.initialMiles = 250;
        vm = std::make_unique<RadarViewModel>(options, feed, airports, clock, scheduler, nullptr);
        vm->kinematics().ingest(SyntheticTraffic{.centerLat = centerLat,
                                                 .centerLon = centerLon,
                                                 .count = aircraftCount,
                                                 .spreadDeg = 3.2,
                                                 .otherType = QStringLiteral("R44")}
                                    .observations(),
                                clock.now());
        view = std::make_unique<RadarWindowView>(*vm);
        view->resize(1120, 750);
        view->show();
        QCoreApplication::processEvents();
        vm->selectAircraft(QStringLiteral("A00010"));
        frame();
    }
    void frame()
    {
        clock.value += 1.0 / 60.0;
        scheduler.fire(RadarTimerKind::frame);
    }
    NeverAnsweringFeed feed;
    const AirportDatabase airports;
    SteppingClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> vm;
    std::unique_ptr<RadarWindowView> view;
};

// Made on first use and destroyed before the application object.
std::unique_ptr<Fixture> sharedFixture;

Fixture &fixture()
{
    if (!sharedFixture)
        sharedFixture = std::make_unique<Fixture>();
    return *sharedFixture;
}

// The rows the list shows, each cut out of one paint of the list, with where
// they go.
struct PrerenderedRows
{
    QList<QImage> images;
    QList<QPoint> at;

    PrerenderedRows(SidebarList &list, const QSize &size, double dpr, QPoint offset = {})
    {
        QImage whole(size * dpr, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(dpr);
        {
            QPainter painter(&whole);
            list.paintList(painter, size);
        }
        for (int row = 0; row < list.rowCount(); ++row) {
            const QRect rect = list.rowRect(row).toAlignedRect().intersected(QRect({}, size));
            if (rect.isEmpty())
                continue;
            const QRect device(rect.topLeft() * dpr, rect.size() * dpr);
            QImage image = whole.copy(device);
            image.setDevicePixelRatio(dpr);
            images.append(image);
            at.append(rect.topLeft() + offset);
        }
    }
    void blit(QPainter &painter) const
    {
        for (qsizetype i = 0; i < images.size(); ++i)
            painter.drawImage(at[i], images[i]);
    }
};

QImage listImage()
{
    return QImage(312, 600, QImage::Format_ARGB32_Premultiplied);
}

void BM_FillListImage(benchmark::State &state)
{
    QImage image = listImage();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(19, 23, 31));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FillListImage)->Unit(benchmark::kMicrosecond);

// The list painted into an image at `dpr` against its floor; with `live` a
// frame tick (not timed) comes before each paint, so rows whose looks changed
// are drawn anew (rendered: rows per paint; partly: of those, the rows where
// only the blades or the altitude and speed were drawn) and the others come
// from their images.
void listPaintAgainstFloor(benchmark::State &state, double dpr, bool live)
{
    Fixture &f = fixture();
    SidebarList *list = f.view->sidebar()->list();
    const QSize size = listImage().size();
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    const PrerenderedRows rows(*list, size, dpr);
    double paintTotal = 0;
    double floorTotal = 0;
    double rendered = 0;
    double partly = 0;
    for (auto _ : state) {
        if (live)
            f.frame();
        auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(&image);
            list->paintList(painter, size);
        }
        paintTotal += millisecondsSince(start);
        rendered += list->lastRenderedRows();
        partly += list->lastPartlyRenderedRows();
        benchmark::DoNotOptimize(image.constBits());
        start = std::chrono::steady_clock::now();
        {
            QPainter painter(&image);
            painter.fillRect(QRect({}, size), QColor(19, 23, 31));
            rows.blit(painter);
        }
        floorTotal += millisecondsSince(start);
        benchmark::DoNotOptimize(image.constBits());
    }
    const double n = double(state.iterations());
    state.counters["rows"] = list->rowCount();
    state.counters["painted"] = list->lastPaintedRows();
    state.counters["rendered"] = rendered / n;
    state.counters["partly"] = partly / n;
    state.counters["paint_us"] = 1000 * paintTotal / n;
    state.counters["floor_us"] = 1000 * floorTotal / n;
    state.counters["ratio"] = paintTotal / floorTotal;
}

void BM_SidebarListPaint(benchmark::State &state)
{
    listPaintAgainstFloor(state, 1.0, false);
}
BENCHMARK(BM_SidebarListPaint)->Unit(benchmark::kMicrosecond);

void BM_SidebarListPaintRatio2(benchmark::State &state)
{
    listPaintAgainstFloor(state, 2.0, false);
}
BENCHMARK(BM_SidebarListPaintRatio2)->Unit(benchmark::kMicrosecond);

void BM_SidebarListPaintLive(benchmark::State &state)
{
    listPaintAgainstFloor(state, double(state.range(0)), true);
}
BENCHMARK(BM_SidebarListPaintLive)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One frame tick of the sidebar from the view model's list: the refresh
// (filter pass, counts, card texts) and the list's repaint.
void BM_SidebarFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    const QList<PositionedAircraft> visible = f.vm->visibleAircraft();
    int helis = 0;
    for (const auto &entry : visible)
        helis += entry.aircraft.silhouette.isHelicopter() ? 1 : 0;
    QImage image = listImage();
    for (auto _ : state) {
        f.view->sidebar()->refresh(visible, int(visible.size()) - helis, helis);
        QPainter painter(&image);
        f.view->sidebar()->list()->paintList(painter, image.size());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible"] = double(visible.size());
}
BENCHMARK(BM_SidebarFrame)->Unit(benchmark::kMicrosecond);

// The least a window frame costs: fill the window, one prerendered glyph per
// visible aircraft spread over the scope, the list's rows prerendered.
struct WindowFloor
{
    QImage glyph;
    QList<QPointF> glyphsAt;
    std::unique_ptr<PrerenderedRows> rows;

    WindowFloor(Fixture &f, double dpr)
    {
        glyph = QImage(QSize(32, 32) * dpr, QImage::Format_ARGB32_Premultiplied);
        glyph.setDevicePixelRatio(dpr);
        glyph.fill(Qt::transparent);
        {
            QPainter p(&glyph);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(240, 190, 40));
            p.drawEllipse(QRectF(4, 4, 24, 24));
        }
        SidebarList *list = f.view->sidebar()->list();
        const QPoint listAt = list->viewport()->mapTo(f.view.get(), QPoint(0, 0));
        rows = std::make_unique<PrerenderedRows>(*list, list->viewport()->size(), dpr, listAt);
        const QRect scope(0, 0, listAt.x(), f.view->height());
        const qsizetype count = f.vm->visibleAircraft().size();
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (qsizetype i = 0; i < count; ++i)
            glyphsAt.append(QPointF(scope.width() * ((i % side) + 0.5) / side - 16,
                                    scope.height() * ((i / side) + 0.5) / side - 16));
    }
    void paint(QImage &image) const
    {
        image.fill(QColor(10, 13, 18));
        QPainter painter(&image);
        for (const QPointF &p : glyphsAt)
            painter.drawImage(QPointF(std::round(p.x()), std::round(p.y())), glyph);
        rows->blit(painter);
    }
};

// A whole frame: the frame tick (engine step, visible list, sidebar refresh)
// and the painting of the entire window, scope included.
void BM_WindowFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    const double dpr = double(state.range(0));
    QImage image(f.view->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    f.view->render(&image); // warm the caches at this ratio
    const WindowFloor floor(f, dpr);
    double frameTotal = 0;
    double floorTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        f.frame();
        f.view->render(&image);
        frameTotal += millisecondsSince(start);
        benchmark::DoNotOptimize(image.constBits());
        start = std::chrono::steady_clock::now();
        floor.paint(image);
        floorTotal += millisecondsSince(start);
        benchmark::DoNotOptimize(image.constBits());
    }
    const double n = double(state.iterations());
    state.counters["visible"] = double(f.vm->visibleAircraft().size());
    state.counters["frame_ms"] = frameTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = frameTotal / floorTotal;
}
BENCHMARK(BM_WindowFrame)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedFixture.reset();
    return 0;
}
