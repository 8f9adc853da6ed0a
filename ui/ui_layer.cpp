/*
 * Chooses the widget for a native window: the query's view item selects the preview or the
 * recording indicator first, then a main label selects the main window, and anything else gets an
 * empty root named after its query or label. The local store is opened on first need and kept, so
 * the translator and the main window share one instance.
 */
#include "ui/ui_layer.h"

#include "ui/core/base/local_store.h"
#include "ui/core/overlays/preview_view.h"
#include "ui/core/overlays/recording_indicator_view.h"
#include "ui/core/settings/settings.h"
#include "ui/core/widgets/motion_preference.h"
#include "ui/core/window/main_window.h"
#include "ui/i18n/locale.h"

#include <QUrlQuery>
#include <QWidget>

namespace orvik::ui {

UiLayer::UiLayer(bridge::Bridge &bridge) : bridge_(bridge) {}

UiLayer::~UiLayer() = default;

i18n::Translator UiLayer::interfaceTexts()
{
    // The overlays speak the interface language the settings hold when they are built.
    if (!local_)
        local_ = std::make_unique<LocalStore>(LocalStore::defaultPath());
    return i18n::Translator(i18n::resolveLocale(loadSettings(*local_).uiLanguage, i18n::systemLanguageTag()));
}

QWidget *UiLayer::create_view(const QString &label, const QString &query)
{
    // queryItemValue returns an empty string when no view item is present, so such queries fall
    // through to the label check.
    const QString view = QUrlQuery(query).queryItemValue(QStringLiteral("view"));
    if (view == QLatin1StringView("preview"))
        return new PreviewView(&bridge_, query, interfaceTexts());
    if (view == QLatin1StringView("recording-indicator")) {
        auto *indicator = new RecordingIndicatorView(&bridge_, interfaceTexts());
        auto *motion = new MotionPreference(indicator);
        // Seeds the indicator with the current preference; the connection then carries any later
        // change.
        indicator->setReducedMotion(motion->reducedMotion());
        QObject::connect(motion, &MotionPreference::reducedMotionChanged, indicator,
                         &RecordingIndicatorView::setReducedMotion);
        return indicator;
    }
    if (label == QLatin1StringView("main")) {
        if (!local_)
            local_ = std::make_unique<LocalStore>(LocalStore::defaultPath());
        return new MainWindowRoot(&bridge_, *local_, sessionStorage());
    }
    // Windows without a view of their own get an empty root.
    auto *root = new QWidget;
    root->setObjectName(query.isEmpty() ? label : query);
    return root;
}

}  // namespace orvik::ui
