// The window panels with 1,500 aircraft inside the radius, against filling the
// same image in the same run.
//
// BM_FillListImage is the baseline: one fill of a sidebar-sized image, the
// least any repaint of the list costs. The list paints only the rows in view,
// so BM_SidebarListPaint should stay a small multiple of it whatever the
// number of aircraft. BM_SidebarFrame adds what a frame tick does to the
// sidebar (the filter pass over the whole list, the card's texts); the window
// frame paints everything, scope included, and must fit in 16.7 ms.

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
#include <cmath>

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
        vm = std::make_unique<RadarViewModel>(options, feed, clock, scheduler, nullptr);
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
    SteppingClock clock;
    ManualRadarScheduler scheduler;
    std::unique_ptr<RadarViewModel> vm;
    std::unique_ptr<RadarWindowView> view;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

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

void BM_SidebarListPaint(benchmark::State &state)
{
    SidebarList *list = fixture().view->sidebar()->list();
    QImage image = listImage();
    for (auto _ : state) {
        QPainter painter(&image);
        list->paintList(painter, image.size());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["rows"] = list->rowCount();
    state.counters["painted"] = list->lastPaintedRows();
}
BENCHMARK(BM_SidebarListPaint)->Unit(benchmark::kMicrosecond);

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

// A whole frame: the frame tick (engine step, visible list, sidebar refresh)
// and the painting of the entire window, scope included.
void BM_WindowFrame(benchmark::State &state)
{
    Fixture &f = fixture();
    QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.frame();
        f.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["visible"] = double(f.vm->visibleAircraft().size());
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
