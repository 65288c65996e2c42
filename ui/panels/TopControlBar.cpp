/*
 * Builds the top bar's controls and binds each one to the radar view model in both directions:
 * user actions call one setter or method on the model, and the model's change signals run sync
 * methods that restyle the controls from the model's current values. The constructor runs every
 * sync once at its end, so the controls show the model before any signal arrives. The location
 * slot holds either the readout or the inline editor, chosen by the model's editing flag in
 * syncEditing, which also installs this bar as an application-wide event filter while editing so
 * that Escape and presses outside the editor close it. The slider and the preset chips both feed
 * setRadiusMiles, and syncRadius moves the slider under a signal blocker so its own handler does
 * not echo the value back.
 */
#include "TopControlBar.h"

#include "ChipButton.h"
#include "LocationReadoutButton.h"
#include "PanelDivider.h"
#include "PanelStyle.h"
#include "PanelText.h"
#include "RadarPalette.h"
#include "RadarViewModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace {

// The filled 7 × 7 circle before the title.
class TitleDot final : public QWidget
{
public:
    // The fixed size and an ellipse over the whole rect make the dot exactly as large as the
    // widget.
    explicit TitleDot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(RadarPalette::userDot);
        painter.drawEllipse(QRectF(rect()));
    }
};

using PanelStyle::makeLabel;

// The active preset reads in the window background colour on a gold fill with a heavier monospaced
// font; inactive presets use the secondary text colour on a faint white fill.
ChipButton::Look presetLook(const QWidget *widget, bool active)
{
    return {PanelStyle::font(widget, 11, active ? QFont::DemiBold : QFont::Medium, true),
            active ? RadarPalette::windowBg : RadarPalette::textSecond,
            active ? RadarPalette::fr24Gold : RadarPalette::white(0.06),
            4,
            6.5,
            3.5};
}

// Both states keep the same font and text, differing only in text colour and the opacity of the
// white fill (0.11 against 0.04).
ChipButton::Look pillLook(const QWidget *widget, bool active)
{
    return {PanelStyle::font(widget, 11, QFont::Medium),
            active ? RadarPalette::textPrimary : RadarPalette::textMuted,
            RadarPalette::white(active ? 0.11 : 0.04),
            4,
            8,
            3.5};
}

} // namespace

TopControlBar::TopControlBar(RadarViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("topControlBar"));
    PanelStyle::fillBackground(this, RadarPalette::panelBg);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(14);

    // 1. Title and location.
    auto *titleGroup = new QHBoxLayout;
    titleGroup->setSpacing(8);
    titleGroup->addWidget(new TitleDot(this), 0, Qt::AlignVCenter);
    QLabel *title =
        makeLabel(this, QStringLiteral("Nimbrel"), PanelStyle::font(this, 13, QFont::DemiBold),
                  RadarPalette::textPrimary, QStringLiteral("titleLabel"));
    // Pinning the title at its full size hint means that, when the bar runs short of width, the
    // stretched readout gives way rather than the title.
    title->setMinimumWidth(title->sizeHint().width());
    titleGroup->addWidget(title);
    titleGroup->addWidget(makeLabel(this, QStringLiteral("\u00B7"),
                                    PanelStyle::font(this, 13, QFont::Normal),
                                    RadarPalette::textMuted));
    // The readout must exist before buildLocationEditor runs, which connects to its clicked signal
    // and matches the editor's height to it.
    m_readout = new LocationReadoutButton(this);
    m_readout->setObjectName(QStringLiteral("locationReadout"));
    titleGroup->addWidget(m_readout, 1);
    m_editor = buildLocationEditor();
    titleGroup->addWidget(m_editor);
    row->addLayout(titleGroup, 1);

    // 2. The flexible space.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // 3. Radius.
    auto *radiusGroup = new QHBoxLayout;
    radiusGroup->setSpacing(8);
    radiusGroup->addWidget(makeLabel(this, QStringLiteral("Radius"),
                                     PanelStyle::font(this, 11, QFont::Medium),
                                     RadarPalette::textSecond));
    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(3);
    // One chip per preset, appended in the same order, because syncRadius pairs index i of
    // m_presets with index i of milePresets.
    for (double preset : RadarViewModel::milePresets) {
        auto *chip = new ChipButton(PanelText::presetLabel(preset), presetLook(this, false), this);
        chip->setObjectName(QStringLiteral("preset") + PanelText::presetLabel(preset));
        connect(chip, &ChipButton::clicked, this,
                [this, preset] { m_model.setRadiusMiles(preset); });
        presetRow->addWidget(chip);
        m_presets.append(chip);
    }
    radiusGroup->addLayout(presetRow);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("radiusSlider"));
    // The slider counts in positions, sliderPositionsPerMile to the mile, so a single step is one
    // mile and a page step ten miles across the model's minimum to maximum radius.
    m_slider->setRange(PanelText::sliderPosition(RadarViewModel::minRadiusMiles),
                       PanelText::sliderPosition(RadarViewModel::maxRadiusMiles));
    m_slider->setSingleStep(PanelText::sliderPositionsPerMile);
    m_slider->setPageStep(10 * PanelText::sliderPositionsPerMile);
    m_slider->setFixedWidth(sliderWidth);
    // The slider never takes keyboard focus, so key presses go to other controls and it moves only
    // under the mouse.
    m_slider->setFocusPolicy(Qt::NoFocus);
    PanelStyle::setColor(m_slider, QPalette::Highlight, RadarPalette::fr24Gold);
    // Programmatic updates are blocked, so this sees only the user's movements,
    // each of which assigns the radius.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { m_model.setRadiusMiles(PanelText::sliderMiles(position)); });
    radiusGroup->addWidget(m_slider);

    m_radiusReadout = makeLabel(this, QString(), PanelStyle::font(this, 12, QFont::DemiBold, true),
                                RadarPalette::fr24Gold, QStringLiteral("radiusReadout"));
    // A fixed width with right alignment keeps the slider from shifting as the readout's text
    // changes length.
    m_radiusReadout->setFixedWidth(radiusReadoutWidth);
    m_radiusReadout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    radiusGroup->addWidget(m_radiusReadout);
    row->addLayout(radiusGroup);

    // 4. Divider.
    row->addWidget(new PanelDivider(Qt::Vertical, 16, this), 0, Qt::AlignVCenter);

    // 5. Display toggles.
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(6);
    // Each pill starts in the active look; syncToggles at the end of the constructor sets the look
    // the model actually holds.
    m_airportsPill = new ChipButton(QStringLiteral("Airports"), pillLook(this, true), this);
    m_airportsPill->setObjectName(QStringLiteral("airportsPill"));
    // Each toggle reads the current model value and writes its negation; the pill's look changes
    // only when the model signals back.
    connect(m_airportsPill, &ChipButton::clicked, this,
            [this] { m_model.setShowAirports(!m_model.showAirports()); });
    m_labelsPill = new ChipButton(QStringLiteral("Labels"), pillLook(this, true), this);
    m_labelsPill->setObjectName(QStringLiteral("labelsPill"));
    connect(m_labelsPill, &ChipButton::clicked, this,
            [this] { m_model.setShowCompactTags(!m_model.showCompactTags()); });
    m_mapPill = new ChipButton(QStringLiteral("Map"), pillLook(this, true), this);
    m_mapPill->setObjectName(QStringLiteral("mapPill"));
    connect(m_mapPill, &ChipButton::clicked, this,
            [this] { m_model.setShowMap(!m_model.showMap()); });
    // The chip starts without text; syncSpeedUnit fills it from the model.
    m_speedChip = new ChipButton(QString(),
                                 {PanelStyle::font(this, 10.5, QFont::DemiBold, true),
                                  RadarPalette::textPrimary, RadarPalette::white(0.07), 4, 7, 3.5},
                                 this);
    m_speedChip->setObjectName(QStringLiteral("speedUnitChip"));
    // Knots switches to mph, and any unit other than knots switches to knots.
    connect(m_speedChip, &ChipButton::clicked, this, [this] {
        m_model.setSpeedUnit(m_model.speedUnit() == SpeedUnit::knots ? SpeedUnit::mph
                                                                     : SpeedUnit::knots);
    });
    toggles->addWidget(m_airportsPill);
    toggles->addWidget(m_labelsPill);
    toggles->addWidget(m_mapPill);
    toggles->addWidget(m_speedChip);
    row->addLayout(toggles);

    connect(&m_model, &RadarViewModel::userLocationChanged, this, &TopControlBar::syncLocation);
    connect(&m_model, &RadarViewModel::isEditingLocationChanged, this, &TopControlBar::syncEditing);
    connect(&m_model, &RadarViewModel::locationInputChanged, this,
            &TopControlBar::syncLocationInput);
    connect(&m_model, &RadarViewModel::radiusMilesChanged, this, &TopControlBar::syncRadius);
    // The three display flags share syncToggles, which restyles all three pills whenever any one
    // of them changes.
    connect(&m_model, &RadarViewModel::showAirportsChanged, this, &TopControlBar::syncToggles);
    connect(&m_model, &RadarViewModel::showCompactTagsChanged, this, &TopControlBar::syncToggles);
    connect(&m_model, &RadarViewModel::showMapChanged, this, &TopControlBar::syncToggles);
    connect(&m_model, &RadarViewModel::speedUnitChanged, this, &TopControlBar::syncSpeedUnit);

    // Running every sync here gives the controls the model's state from the start; syncEditing
    // also decides whether the application filter begins installed.
    syncLocation();
    syncEditing();
    syncLocationInput();
    syncRadius();
    syncToggles();
    syncSpeedUnit();
}

// Builds the field, Go and My Area as one fixed-size widget and wires the readout's click to open
// it; it sets m_field, so m_field is usable only after this returns.
QWidget *TopControlBar::buildLocationEditor()
{
    auto *editor = new QWidget(this);
    editor->setObjectName(QStringLiteral("locationEditor"));
    editor->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);

    m_field = new QLineEdit(editor);
    m_field->setObjectName(QStringLiteral("locationField"));
    m_field->setPlaceholderText(locationPlaceholder);
    m_field->setFont(PanelStyle::font(this, 12, QFont::Normal, true));
    m_field->setFrame(false);
    // Wide enough for the whole placeholder (the line edit keeps a small
    // margin of its own on either side of the text).
    constexpr int lineEditTextMargins = 2 * 2 + 2;
    const int placeholderWidth =
        QFontMetrics(m_field->font()).horizontalAdvance(locationPlaceholder) + lineEditTextMargins;
    // If the placeholder measures 170 pixels, 176 beats 160 and the field becomes 176 + 14 = 190
    // wide; a shorter placeholder leaves 160 + 14 = 174.
    m_field->setFixedWidth(std::max(locationFieldWidth, placeholderWidth) +
                           2 * locationFieldPaddingX);
    PanelStyle::styleTextField(m_field);
    // textEdited fires only for the user's typing, not for setText, so syncLocationInput writing
    // the field does not loop back into setLocationInput.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.setLocationInput(text); });
    // Return and Go both submit the model's input, which textEdited keeps equal to the field.
    connect(m_field, &QLineEdit::returnPressed, this, &TopControlBar::submitLocation);
    // Escape typed in the field reaches eventFilter through this filter.
    m_field->installEventFilter(this);
    row->addWidget(m_field);

    auto *go = new ChipButton(QStringLiteral("Go"),
                              {PanelStyle::font(this, 11, QFont::Medium), RadarPalette::airportBlue,
                               RadarPalette::withOpacity(RadarPalette::airportBlue, 0.22), 4, 7, 3},
                              editor);
    go->setObjectName(QStringLiteral("goButton"));
    connect(go, &ChipButton::clicked, this, &TopControlBar::submitLocation);
    row->addWidget(go);

    auto *myArea = new ChipButton(QStringLiteral("My Area"),
                                  {PanelStyle::font(this, 11, QFont::Normal),
                                   RadarPalette::textSecond, Qt::transparent, 0, 0, 0},
                                  editor);
    myArea->setObjectName(QStringLiteral("myAreaButton"));
    // The editor closes first, then the centre moves back to the user's own location.
    connect(myArea, &ChipButton::clicked, this, [this] {
        m_model.setIsEditingLocation(false);
        m_model.resetToMyLocation();
    });
    row->addWidget(myArea);

    // Opening starts from an empty input, which reaches the field through syncLocationInput when
    // the model signals it, and the focus goes to the field so typing can begin at once.
    connect(m_readout, &LocationReadoutButton::clicked, this, [this] {
        m_model.setLocationInput(QString());
        m_model.setIsEditingLocation(true);
        m_field->setFocus(Qt::OtherFocusReason);
    });

    // Readout and editor take the same height, so opening the editor leaves
    // the bar (and the scope below it) where they are.
    const int slotHeight = std::max(m_readout->sizeHint().height(), editor->sizeHint().height());
    m_readout->setFixedHeight(slotHeight);
    editor->setFixedHeight(slotHeight);
    return editor;
}

bool TopControlBar::eventFilter(QObject *watched, QEvent *event)
{
    // The cast holds only for key events, so isEscape is called only after the event type has been
    // checked.
    const auto isEscape = [event] {
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    };
    if (watched == m_field && event->type() == QEvent::ShortcutOverride && isEscape()) {
        // Escape belongs to the field while it is open, not to the window's
        // unfollow shortcut.
        event->accept();
        return true;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress && isEscape()) {
        cancelLocationEditing();
        return true;
    }
    // Presses outside the field arrive here through the application filter, which syncEditing
    // installs only while editing.
    if (event->type() == QEvent::MouseButtonPress && m_model.isEditingLocation()) {
        // Judged by where the press lies, so it counts once however far it
        // propagates among the widgets under it.
        auto *target = qobject_cast<QWidget *>(watched);
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const QRect editorArea(m_editor->mapToGlobal(QPoint(0, 0)), m_editor->size());
        // A press in another top-level window, or on an object that is not a widget, leaves the
        // editor open.
        if (target && target->window() == window() && !editorArea.contains(at))
            cancelLocationEditing(); // the press goes on to its target
    }
    return QWidget::eventFilter(watched, event);
}

// Only the editing flag is cleared; the typed input stays in the model until the editor is opened
// again, which empties it.
void TopControlBar::cancelLocationEditing()
{
    // The readout comes back with the centre it showed before.
    m_model.setIsEditingLocation(false);
}

// The bar does not close the editor here; it closes when the model's editing flag drops.
void TopControlBar::submitLocation()
{
    m_model.applyLocationQuery(m_model.locationInput());
}

void TopControlBar::syncLocation()
{
    m_readout->setText(m_model.userLocation().label);
}

void TopControlBar::syncEditing()
{
    const bool editing = m_model.isEditingLocation();
    m_readout->setVisible(!editing);
    m_editor->setVisible(editing);
    // The open editor needs the room of the "Map" chip to keep the bar within
    // the window's width.
    m_mapPill->setVisible(!editing);
    // Presses anywhere in the application are watched only while editing.
    if (editing)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TopControlBar::syncLocationInput()
{
    // Writing only on a difference keeps the cursor where it is while the user types and the model
    // echoes the same text back.
    if (m_field->text() != m_model.locationInput())
        m_field->setText(m_model.locationInput());
}

void TopControlBar::syncRadius()
{
    const double radius = m_model.radiusMiles();
    // Each chip lights or not on its own isPresetActive test against the radius.
    for (qsizetype i = 0; i < m_presets.size(); ++i) {
        const bool active =
            PanelText::isPresetActive(radius, RadarViewModel::milePresets[std::size_t(i)]);
        m_presets[i]->setLook(presetLook(this, active));
    }
    {
        // Without the blocker, valueChanged would call setRadiusMiles with the miles the slider
        // position maps back to, which could replace the radius just set.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(PanelText::sliderPosition(radius));
    }
    m_radiusReadout->setText(PanelText::radiusReadout(radius));
}

void TopControlBar::syncToggles()
{
    m_airportsPill->setLook(pillLook(this, m_model.showAirports()));
    m_labelsPill->setLook(pillLook(this, m_model.showCompactTags()));
    m_mapPill->setLook(pillLook(this, m_model.showMap()));
}

void TopControlBar::syncSpeedUnit()
{
    // Only the text changes; the chip keeps the look given at construction.
    m_speedChip->setText(PanelText::speedUnitChipText(m_model.speedUnit()));
}
