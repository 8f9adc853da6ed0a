/*
 * Builds the Output settings room: a choice column for the paste behaviour, a row of step labels
 * picturing the chosen behaviour, a paste-test button with a status line and a target field, and
 * an always-copy checkbox. Controls write through host_.updateSettings. refresh runs on host
 * changes and when a test starts or ends; it re-syncs the controls and redraws the flow only when
 * the behaviour changed. The test is enabled only in direct mode, outside a recording, with no
 * test running. A test asks the bridge to paste and reports the outcome, which a single-shot timer
 * clears.
 */
#include "ui/features/settings_screens/output_room.h"

#include "ui/core/service/bridge_call.h"
#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Mac shows Cmd+V and every other platform Ctrl+V; the result is only displayed text.
QString pasteShortcut()
{
    return currentHostPlatform() == HostPlatform::Mac ? QStringLiteral("Cmd+V") : QStringLiteral("Ctrl+V");
}

// The steps a dictation takes to the user under a paste behaviour.
QStringList flowSteps(const QString &behavior, const i18n::Translator &texts)
{
    // The product's name keeps its own direction in a right-to-left flow.
    const QString orvik = texts.embedded(QStringLiteral("Orvik"));
    // The clipboard flow has no Orvik step: just the copy, then the manual paste with its keys.
    if (behavior == QLatin1StringView("clipboard"))
        return {texts.t(QStringLiteral("settings.output.clipboard")),
                i18n::fillTemplate(texts.t(QStringLiteral("settings.output.paste_manually")), QStringLiteral("{keys}"),
                                   texts.embedded(pasteShortcut()))};
    if (behavior == QLatin1StringView("preview"))
        return {orvik, texts.t(QStringLiteral("settings.output.edit_preview")),
                texts.t(QStringLiteral("settings.output.paste_on_confirm"))};
    // Any other value, "direct" included, gets the two-step flow into the active app.
    return {orvik, texts.t(QStringLiteral("settings.output.active_app"))};
}

class OutputRoom final : public QWidget {
public:
    OutputRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("outputRoom"));
        const i18n::Translator &texts = host_.texts();
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);
        addHeading(column, texts.t(QStringLiteral("settings.output.heading")));
        addHeading(column, texts.t(QStringLiteral("settings.output.paste_behavior")));

        // Picking a row stores its value in pasteBehavior; refresh then reselects and redraws from
        // the stored value.
        behavior_ = new ChoiceColumn(
            texts.t(QStringLiteral("settings.output.paste_behavior")),
            [this](const QString &value) {
                host_.updateSettings([&](DesktopSettings &s) { s.pasteBehavior = value; });
            },
            this);
        behavior_->addChoice(QStringLiteral("preview"), texts.t(QStringLiteral("settings.output.preview_label")),
                             texts.t(QStringLiteral("settings.output.preview_description")));
        behavior_->addChoice(QStringLiteral("direct"), texts.t(QStringLiteral("settings.output.direct_label")),
                             texts.t(QStringLiteral("settings.output.direct_description")));
        behavior_->addChoice(QStringLiteral("clipboard"), texts.t(QStringLiteral("settings.output.clipboard_label")),
                             i18n::fillTemplate(texts.t(QStringLiteral("settings.output.clipboard_description")),
                                                QStringLiteral("{keys}"), texts.embedded(pasteShortcut())));
        column->addWidget(behavior_);

        flow_ = new QWidget(this);
        flow_->setObjectName(QStringLiteral("pasteFlow"));
        flowLayout_ = new FlowLayout(flow_, 6, 4);
        column->addWidget(flow_);

        auto *testRow = new QHBoxLayout;
        testButton_ = new QPushButton(texts.t(QStringLiteral("settings.output.test_button")), this);
        testButton_->setAccessibleName(texts.t(QStringLiteral("settings.output.test_button")));
        testStatus_ = new QLabel(this);
        testStatus_->setObjectName(QStringLiteral("testPasteStatus"));
        testStatus_->setWordWrap(true);
        testRow->addWidget(testButton_);
        testRow->addWidget(testStatus_, 1);
        column->addLayout(testRow);
        testField_ = new QLineEdit(this);
        testField_->setObjectName(QStringLiteral("testPasteField"));
        testField_->setAccessibleName(texts.t(QStringLiteral("settings.output.test_field")));
        testField_->setPlaceholderText(texts.t(QStringLiteral("settings.output.test_field_placeholder")));
        column->addWidget(testField_);

        alwaysCopy_ = new QCheckBox(texts.t(QStringLiteral("settings.output.always_copy")), this);
        alwaysCopy_->setAccessibleName(texts.t(QStringLiteral("settings.output.always_copy")));
        alwaysCopy_->setAccessibleDescription(texts.t(QStringLiteral("settings.output.always_copy_hint")));
        column->addWidget(alwaysCopy_);
        addHint(column, texts.t(QStringLiteral("settings.output.always_copy_hint")));
        column->addStretch();

        // Single-shot, so the status clears once, kTestPasteStatusMs after finishTest starts the
        // timer.
        statusTimer_.setSingleShot(true);
        statusTimer_.setInterval(kTestPasteStatusMs);
        connect(&statusTimer_, &QTimer::timeout, testStatus_, &QLabel::clear);
        connect(testButton_, &QPushButton::clicked, this, [this] { testPaste(); });
        // clicked fires only on user toggles, not on setChecked in refresh, so refreshing never
        // stores the value again.
        connect(alwaysCopy_, &QCheckBox::clicked, this,
                [this](bool on) { host_.updateSettings([on](DesktopSettings &s) { s.autoCopy = on; }); });
        connect(&host_, &SettingsHost::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        const DesktopSettings &settings = host_.settings();
        const bool recording = host_.recordingActive();
        behavior_->setCurrent(settings.pasteBehavior);
        // Only the behaviour column and the test button go off during a recording; the always-copy
        // box stays usable.
        behavior_->setEnabled(!recording);
        alwaysCopy_->setChecked(settings.autoCopy);
        // The flow is rebuilt only when the behaviour differs from the one last drawn, not on
        // every host change.
        if (settings.pasteBehavior != shownFlow_)
            drawFlow(settings.pasteBehavior);

        const i18n::Translator &texts = host_.texts();
        const bool testable = settings.pasteBehavior == QLatin1StringView("direct") && !recording;
        testButton_->setEnabled(testable && !testing_);
        const QString hint = texts.t(testable ? QStringLiteral("settings.output.test_title")
                                              : QStringLiteral("settings.output.test_disabled_title"));
        testButton_->setToolTip(hint);
        testButton_->setAccessibleDescription(hint);
    }

    void drawFlow(const QString &behavior)
    {
        shownFlow_ = behavior;
        // takeAt(0) is repeated until it returns null, deleting each label and its layout item
        // before the new steps go in.
        while (QLayoutItem *item = flowLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The arrows point the way the interface reads.
        const QString arrow =
            host_.texts().layoutDirection() == Qt::RightToLeft ? QStringLiteral("←") : QStringLiteral("→");
        const QStringList steps = flowSteps(behavior, host_.texts());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (i > 0) {
                auto *between = new QLabel(arrow, flow_);
                setStyleProperty(between, "subdued", true);
                flowLayout_->addWidget(between);
            }
            auto *step = new QLabel(steps[i], flow_);
            step->setObjectName(QStringLiteral("keyCap"));
            flowLayout_->addWidget(step);
        }
        // Screen readers get the steps joined by the arrow, e.g. three steps read as "A → B → C".
        flow_->setAccessibleName(steps.join(QLatin1Char(' ') + arrow + QLatin1Char(' ')));
    }

    void testPaste()
    {
        bridge::Bridge *bridge = host_.bridge();
        const i18n::Translator &texts = host_.texts();
        // Stopping the timer keeps an earlier outcome's countdown from clearing the new testing
        // text.
        statusTimer_.stop();
        testStatus_->setText(texts.t(QStringLiteral("settings.output.test_status_testing")));
        testing_ = true;
        // With testing_ set, this refresh disables the button so a second press cannot start
        // another test.
        refresh();
        // With Orvik's window in front the keystroke comes back to it: it
        // goes to the room's own field, where the user sees it arrive.
        testField_->clear();
        testField_->setFocus(Qt::OtherFocusReason);
        // Without a bridge the test fails at once, still through finishTest, so the button comes
        // back and the status times out.
        if (!bridge) {
            finishTest(false);
            return;
        }
        invoke(*bridge, QStringLiteral("paste_into_active_window"),
               {{QStringLiteral("text"), texts.t(QStringLiteral("settings.output.test_text"))}}, this,
               [this](bridge::Result result) { finishTest(result.has_value()); });
    }

    void finishTest(bool pasted)
    {
        testing_ = false;
        testStatus_->setText(host_.texts().t(pasted ? QStringLiteral("settings.output.test_status_done")
                                                    : QStringLiteral("settings.output.test_status_failed")));
        statusTimer_.start();
        refresh();
    }

    SettingsHost &host_;
    ChoiceColumn *behavior_;
    QWidget *flow_;
    FlowLayout *flowLayout_;
    // The behaviour last drawn in the flow, compared in refresh to skip redundant rebuilds.
    QString shownFlow_;
    QPushButton *testButton_;
    QLabel *testStatus_;
    QLineEdit *testField_;
    QCheckBox *alwaysCopy_;
    QTimer statusTimer_;
    // True from the start of a test until finishTest, keeping the button disabled in between.
    bool testing_ = false;
};

}  // namespace

QWidget *makeOutputRoom(SettingsHost &host, QWidget *parent)
{
    return new OutputRoom(host, parent);
}

}  // namespace orvik::ui
