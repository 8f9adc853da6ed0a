/*
 * Builds the settings room for the spoken language, the dictation mode, the output language and,
 * when the host offers a microphone selector, the input device. Each control writes its choice
 * through host_.updateSettings. The host's changed signal calls refresh, which puts the stored
 * settings back into the controls and disables the whole room while a recording is active. The
 * output field keeps what the user typed unless the stored value itself moved. The microphone list
 * is rebuilt from the last listed inputs only when its entries differ. makeLanguageRoom is the
 * file's only entry point.
 */
#include "ui/features/settings_screens/language_room.h"

#include "ui/core/audio/microphone_selector.h"
#include "ui/core/card/card_texts.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// The spoken languages the room offers, in its order, with the caption
// some of them carry beneath their own name.
struct SpokenChoice {
    // The value stored in inputLanguage when picked, and the key passed to languageOwnName for the
    // row's label.
    QLatin1StringView code;
    // Left empty when the language has no caption; the loop then passes an empty QString instead
    // of a translation.
    QLatin1StringView captionKey;
};
// The column shows the choices in this array's order, so reordering here reorders the room.
constexpr SpokenChoice kSpokenChoices[] = {
    {QLatin1StringView("auto"), QLatin1StringView("settings.language.auto_description")},
    {QLatin1StringView("en"), {}},
    {QLatin1StringView("fr"), {}},
    {QLatin1StringView("es"), {}},
    {QLatin1StringView("de"), {}},
    {QLatin1StringView("he"), QLatin1StringView("settings.language.hebrew_description")},
    {QLatin1StringView("ru"), QLatin1StringView("settings.language.russian_description")},
    {QLatin1StringView("zh"), {}},
    {QLatin1StringView("ja"), {}},
};

struct ModeChoice {
    QLatin1StringView mode;
    QLatin1StringView labelKey;
    QLatin1StringView descriptionKey;
};
// The mode strings are what ends up in DesktopSettings::mode; each row gets a translated label and
// description.
constexpr ModeChoice kModeChoices[] = {
    {QLatin1StringView("transcribe_only"), QLatin1StringView("settings.language.mode_exact_label"),
     QLatin1StringView("settings.language.mode_exact_description")},
    {QLatin1StringView("clean"), QLatin1StringView("settings.language.mode_clean_label"),
     QLatin1StringView("settings.language.mode_clean_description")},
    {QLatin1StringView("translate"), QLatin1StringView("settings.language.mode_translate_label"),
     QLatin1StringView("settings.language.mode_translate_description")},
};

class LanguageRoom final : public QWidget {
public:
    // Controls are built first and the connections made last, so the closing refresh fills every
    // control, the microphone list included, in one pass.
    LanguageRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("languageModesRoom"));
        const i18n::Translator &texts = host_.texts();
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);

        addHeading(column, texts.t(QStringLiteral("settings.language.spoken_language")));
        // Picking a row writes its code into inputLanguage through the host; the column is later
        // set to the stored value by refresh.
        spoken_ = new ChoiceColumn(
            texts.t(QStringLiteral("settings.language.spoken_language")),
            [this](const QString &code) { host_.updateSettings([&](DesktopSettings &s) { s.inputLanguage = code; }); },
            this);
        for (const SpokenChoice &choice : kSpokenChoices) {
            spoken_->addChoice(choice.code, languageOwnName(choice.code, texts),
                               choice.captionKey.isEmpty() ? QString() : texts.t(choice.captionKey));
        }
        column->addWidget(spoken_);

        addHeading(column, texts.t(QStringLiteral("settings.language.mode")));
        mode_ = new ChoiceColumn(
            texts.t(QStringLiteral("settings.language.dictation_mode")),
            [this](const QString &mode) { host_.updateSettings([&](DesktopSettings &s) { s.mode = mode; }); }, this);
        for (const ModeChoice &choice : kModeChoices)
            mode_->addChoice(choice.mode, texts.t(choice.labelKey), texts.t(choice.descriptionKey));
        column->addWidget(mode_);

        addHeading(column, texts.t(QStringLiteral("settings.language.write_in")));
        output_ = new QLineEdit(this);
        output_->setAccessibleName(texts.t(QStringLiteral("settings.language.write_in")));
        output_->setAccessibleDescription(texts.t(QStringLiteral("settings.language.output_hint")));
        output_->setPlaceholderText(texts.t(QStringLiteral("settings.language.output_placeholder")));
        column->addWidget(output_);
        // Starts hidden and is only shown by writeOutputLanguage when the host refuses the typed
        // text.
        outputError_ = new QLabel(this);
        outputError_->setObjectName(QStringLiteral("outputLanguageError"));
        outputError_->setWordWrap(true);
        outputError_->setVisible(false);
        column->addWidget(outputError_);
        addHint(column, texts.t(QStringLiteral("settings.language.output_hint")));

        // Without a selector the microphone section is never built, microphone_ stays null and
        // fillMicrophones returns at once.
        if (MicrophoneSelector *microphones = host_.microphones()) {
            addHeading(column, texts.t(QStringLiteral("settings.language.microphone")));
            microphone_ = new QComboBox(this);
            microphone_->setObjectName(QStringLiteral("microphoneChoice"));
            microphone_->setAccessibleName(texts.t(QStringLiteral("settings.language.microphone")));
            microphone_->setAccessibleDescription(texts.t(QStringLiteral("settings.language.microphone_hint")));
            // Long input names must not widen the room.
            microphone_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            microphone_->setMinimumContentsLength(12);
            column->addWidget(microphone_);
            addHint(column, texts.t(QStringLiteral("settings.language.microphone_hint")));
            // QComboBox::activated fires only on user picks, so the setCurrentIndex calls in
            // fillMicrophones never write the setting back.
            connect(microphone_, &QComboBox::activated, this, [this](int index) { pickMicrophone(index); });
            // Watching the list keeps it current while the room is open.
            connect(microphones, &MicrophoneSelector::inputsChanged, this, [this, microphones] {
                inputs_ = microphones->inputs();
                fillMicrophones();
            });
            // Read before the closing refresh so the first fill already lists the current inputs.
            inputs_ = microphones->inputs();
        }
        column->addStretch();

        // textEdited, unlike textChanged, is not emitted by setText, so refresh updating the field
        // does not store the value again.
        connect(output_, &QLineEdit::textEdited, this, [this](const QString &text) { writeOutputLanguage(text); });
        connect(&host_, &SettingsHost::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    // Runs on every host change, so each step must be cheap and must not disturb what the user is
    // editing.
    void refresh()
    {
        const DesktopSettings &settings = host_.settings();
        setEnabled(!host_.recordingActive());
        spoken_->setCurrent(settings.inputLanguage);
        mode_->setCurrent(settings.mode);
        fillMicrophones();
        // The field follows the setting only when the setting moved: what
        // the user is typing, even when it was refused, stays as typed.
        if (!shownOutput_ || *shownOutput_ != settings.outputLanguage) {
            // shownOutput_ starts empty, so the first refresh always syncs the field with the
            // stored value.
            shownOutput_ = settings.outputLanguage;
            // Comparing the trimmed text leaves the field alone when only spaces differ, e.g. "
            // fr" typed while "fr" is stored.
            if (output_->text().trimmed() != settings.outputLanguage) {
                output_->setText(settings.outputLanguage);
                outputError_->setVisible(false);
            }
        }
    }

    // The system default first, then every input by its name; a chosen
    // input that is unplugged stays listed, by the name it had. Rebuilt only
    // when the entries differ, so an open list is not closed under the user.
    void fillMicrophones()
    {
        if (!microphone_)
            return;
        const i18n::Translator &texts = host_.texts();
        const DesktopSettings &settings = host_.settings();
        // Each entry is (label, id); the default row has an empty id, so an empty microphoneId
        // selects row 0.
        QList<std::pair<QString, QString>> entries{
            {texts.t(QStringLiteral("settings.language.microphone_default")), QString()}};
        for (const AudioInputInfo &input : std::as_const(inputs_))
            entries.append({input.description.isEmpty() ? input.id : input.description, input.id});
        // The stored device counts as unplugged only when a non-empty id is set and no listed
        // input carries it.
        const bool unplugged =
            !settings.microphoneId.isEmpty() && std::ranges::none_of(inputs_, [&](const AudioInputInfo &input) {
                return input.id == settings.microphoneId;
            });
        if (unplugged) {
            // Without a stored name the id stands in as the label.
            const QString name = settings.microphoneName.isEmpty() ? settings.microphoneId : settings.microphoneName;
            entries.append({i18n::fillTemplate(texts.t(QStringLiteral("settings.language.microphone_unplugged")),
                                               QStringLiteral("{name}"), texts.embedded(name)),
                            settings.microphoneId});
        }
        // Blocks the combo's signals while clearing, refilling and reselecting, so none of these
        // steps is taken as a change.
        const QSignalBlocker quiet(microphone_);
        // Compares text and id row by row; with the same entries nothing is cleared and an open
        // popup stays open.
        bool same = microphone_->count() == entries.size();
        for (int i = 0; same && i < entries.size(); ++i) {
            same = microphone_->itemText(i) == entries[i].first &&
                   microphone_->itemData(i).toString() == entries[i].second;
        }
        if (!same) {
            microphone_->clear();
            for (const auto &[text, id] : std::as_const(entries))
                microphone_->addItem(text, id);
        }
        // findData gives -1 for an id that is not listed; clamping to 0 falls back to the system
        // default row.
        microphone_->setCurrentIndex(std::max(0, microphone_->findData(settings.microphoneId)));
    }

    // The default row carries an empty id and matches no input, so picking it stores an empty id
    // and an empty name.
    void pickMicrophone(int index)
    {
        const QString id = microphone_->itemData(index).toString();
        QString name;
        // If two inputs share an id, the last one's description is kept.
        for (const AudioInputInfo &input : std::as_const(inputs_)) {
            if (input.id == id)
                name = input.description;
        }
        // Picking the unplugged entry again keeps the name it had.
        if (name.isEmpty() && id == host_.settings().microphoneId)
            name = host_.settings().microphoneName;
        host_.updateSettings([&](DesktopSettings &s) {
            s.microphoneId = id;
            s.microphoneName = name;
        });
    }

    // A result holding a value counts as a refusal; the error label, its visibility and the
    // field's accessible description switch together.
    void writeOutputLanguage(const QString &text)
    {
        // The only way to refuse a text here is to leave it blank.
        const bool refused = host_.updateSettings([&text](DesktopSettings &s) { s.outputLanguage = text; }).has_value();
        const i18n::Translator &texts = host_.texts();
        outputError_->setText(refused ? texts.t(QStringLiteral("settings.language.output_empty")) : QString());
        outputError_->setVisible(refused);
        output_->setAccessibleDescription(texts.t(refused ? QStringLiteral("settings.language.output_empty")
                                                          : QStringLiteral("settings.language.output_hint")));
    }

    SettingsHost &host_;
    ChoiceColumn *spoken_;
    ChoiceColumn *mode_;
    QLineEdit *output_;
    QLabel *outputError_;
    // The output language last synced into the field; empty until the first refresh.
    std::optional<QString> shownOutput_;
    QComboBox *microphone_ = nullptr;
    QList<AudioInputInfo> inputs_;  // as last listed
};

}  // namespace

// Ownership passes to parent through QWidget's parent chain.
QWidget *makeLanguageRoom(SettingsHost &host, QWidget *parent)
{
    return new LanguageRoom(host, parent);
}

}  // namespace orvik::ui
