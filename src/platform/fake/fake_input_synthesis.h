/*
 * A fake InputSynthesis for tests. create hands out a Keys synthesizer that logs each press, click
 * and release to the shared log. Each step fails with the matching text from failures when that
 * text is set. Keys refers back to its owner, so it must not outlive it, and it reads failures and
 * on_click afresh at each step.
 */
#pragma once

#include "src/platform/fake/operation_log.h"
#include "src/platform/input_synthesizer.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orvik::platform {

// Records the keys it would send. Each step can be told to fail; a click can
// run a hook, standing in for the application that reacts to the shortcut.
class FakeInputSynthesis final : public InputSynthesis {
public:
    struct Failures {
        QString create;
        QString press;
        QString click;
        QString release;
        bool create_throws = false;
    };

    explicit FakeInputSynthesis(std::shared_ptr<OperationLog> log) : log_(std::move(log)) {}

    Failures failures;
    std::function<void(char32_t)> on_click;
    std::atomic<bool> ran_on_gui_thread{false};

    std::expected<std::unique_ptr<InputSynthesizer>, QString> create() override
    {
        // The flag is set before any failure or throw, so even a failed create shows whether it
        // was called on the GUI thread.
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ran_on_gui_thread = true;
        // The exception is thrown before logging, so a thrown create leaves no log entry.
        if (failures.create_throws)
            throw std::runtime_error("synthesiser crashed");
        log_->add(QStringLiteral("create synthesiser"));
        if (!failures.create.isEmpty())
            return std::unexpected(failures.create);
        return std::make_unique<Keys>(*this);
    }

private:
    class Keys final : public InputSynthesizer {
    public:
        explicit Keys(FakeInputSynthesis &owner) : owner_(owner) {}
        std::expected<void, QString> press(Modifier) override
        {
            return step(QStringLiteral("press shortcut modifier"), owner_.failures.press);
        }
        std::expected<void, QString> release(Modifier) override
        {
            return step(QStringLiteral("release shortcut modifier"), owner_.failures.release);
        }
        std::expected<void, QString> click(char32_t character) override
        {
            // The character is one code point; for example U+0076 gives the entry "click v".
            auto clicked = step(QStringLiteral("click ") + QString::fromUcs4(&character, 1), owner_.failures.click);
            // The hook runs only after a successful click.
            if (clicked && owner_.on_click)
                owner_.on_click(character);
            return clicked;
        }

    private:
        std::expected<void, QString> step(const QString &entry, const QString &failure)
        {
            // The step is logged before the failure check, so failed steps also appear in the
            // sequence.
            owner_.log_->add(entry);
            if (!failure.isEmpty())
                return std::unexpected(failure);
            return {};
        }
        FakeInputSynthesis &owner_;
    };

    std::shared_ptr<OperationLog> log_;
};

}  // namespace orvik::platform
