#pragma once

#include <QList>
#include <QWidget>

class ChipButton;
class LocationReadoutButton;
class QLabel;
class QLineEdit;
class QSlider;
class RadarViewModel;

// The bar across the top of the window: title and centre (readout or
// editor), the radius presets, slider and readout, and the display toggles.
// It keeps no state: every control shows a view model property and every
// action is one assignment or one call on the view model.
class TopControlBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TopControlBar(RadarViewModel &model, QWidget *parent = nullptr);

    static constexpr int sliderWidth = 92;
    static constexpr int radiusReadoutWidth = 50;
    static constexpr int locationFieldWidth = 160;
    static constexpr int locationFieldPaddingX = 7;
    static inline const QString locationPlaceholder =
        QStringLiteral("Airport or city (e.g. SJC, JFK)");

protected:
    // While the editor is open: Escape in the field cancels it, and a press
    // anywhere outside it closes it, the centre unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLocationEditor();
    void syncLocation();
    void syncEditing();
    void syncLocationInput();
    void syncRadius();
    void syncToggles();
    void syncSpeedUnit();
    void submitLocation();
    void cancelLocationEditing();

    RadarViewModel &m_model;
    LocationReadoutButton *m_readout = nullptr;
    QWidget *m_editor = nullptr;
    QLineEdit *m_field = nullptr;
    QList<ChipButton *> m_presets;
    QSlider *m_slider = nullptr;
    QLabel *m_radiusReadout = nullptr;
    ChipButton *m_airportsPill = nullptr;
    ChipButton *m_labelsPill = nullptr;
    ChipButton *m_mapPill = nullptr;
    ChipButton *m_speedChip = nullptr;
};
