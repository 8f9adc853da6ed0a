#pragma once
// Entry of the user-interface layer: builds the views the native windows
// host, each talking to the native layer only through the bridge.

#include "bridge/bridge.h"
#include "ui/i18n/translator.h"

#include <memory>

namespace orvik::ui {

class LocalStore;

class UiLayer {
public:
    explicit UiLayer(bridge::Bridge &bridge);
    ~UiLayer();

    // The view for a native window ("" query: the main view).
    QWidget *create_view(const QString &label, const QString &query);

    bridge::Bridge &bridge() { return bridge_; }

private:
    // The translator of the interface language the settings hold now.
    i18n::Translator interfaceTexts();

    bridge::Bridge &bridge_;
    std::unique_ptr<LocalStore> local_;  // opened with the first view that needs the settings
};

}  // namespace orvik::ui
