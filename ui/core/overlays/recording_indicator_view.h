#pragma once
// The content of the recording-indicator window: a 96 × 64 transparent stage
// showing the phase the native layer announces ("orvik:indicator-phase").

#include "bridge/bridge.h"
#include "ui/core/overlays/indicator_drawing.h"
#include "ui/i18n/translator.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace orvik::ui {

class RecordingIndicatorView : public QWidget {
    Q_OBJECT
public:
    // Without a bridge (no native layer) the view stays in "recording".
    explicit RecordingIndicatorView(bridge::Bridge *bridge, QWidget *parent = nullptr);
    // The same, its accessible names in the interface language of `texts`.
    RecordingIndicatorView(bridge::Bridge *bridge, i18n::Translator texts, QWidget *parent = nullptr);
    ~RecordingIndicatorView() override;

    IndicatorPhase phase() const { return phase_; }
    void setPhase(IndicatorPhase phase);

    bool reducedMotion() const { return reducedMotion_; }
    void setReducedMotion(bool reduced);

    // Seconds since the current phase began.
    double phaseSeconds() const;

    QSize sizeHint() const override { return {kIndicatorStageWidth, kIndicatorStageHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateAnimation();

    QString accessibleNameOf(IndicatorPhase phase) const;

    bridge::Bridge *bridge_;
    i18n::Translator texts_;
    bridge::ListenerId listener_ = 0;
    IndicatorPhase phase_ = IndicatorPhase::Recording;
    bool reducedMotion_ = false;
    QElapsedTimer phaseClock_;
    QTimer frameTimer_;
};

}  // namespace orvik::ui
