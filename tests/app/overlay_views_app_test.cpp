// The overlay windows as the app assembles them: the native layer creates
// the windows, the user-interface layer's views fill them, and everything
// the views show arrives over the bridge.

#include "src/shell/overlay_windows.h"
#include "tests/src/shell/shell_fixture.h"
#include "ui/core/overlays/preview_view.h"
#include "ui/core/overlays/recording_indicator_view.h"
#include "ui/ui_layer.h"

#include <QTest>

using namespace orvik;

namespace {

// Runs the shell fixture with a real UiLayer on the fixture's bridge. It makes the window manager
// ask that layer for each new window's view, so windows opened by native commands get the views
// the app would show.
class OverlayViews : public test::ShellFixture {
protected:
    OverlayViews()
    {
        // ui_ is initialised at its declaration and so exists before this body runs; the factory
        // can call it from the first window on.
        shell().windows().set_view_factory(
            [this](const QString &label, const QString &query) { return ui_.create_view(label, query); });
    }
    // As the app does: the views close while the layer that made them exists.
    ~OverlayViews() override { shell().windows().destroy_all(); }

    // Finds the window by its label, then the first child of type View inside it. Returns null
    // while no such window exists.
    template <typename View> View *view(const char *label)
    {
        QWidget *window = shell().windows().find(QString::fromLatin1(label));
        return window ? window->findChild<View *>() : nullptr;
    }
    bridge::Result showPreview(const QString &text)
    {
        return invoke("orvik_show_preview_window", {{QStringLiteral("text"), text}});
    }
    // Shows `text` in the preview and waits until its view has it.
    ui::PreviewView *previewShowing(const QString &text)
    {
        EXPECT_EQ(showPreview(text), test::kNull);
        auto *preview = view<ui::PreviewView>("preview");
        EXPECT_NE(preview, nullptr);
        if (!preview || !test::spin_until([&] { return preview->text() == text; }))
            return nullptr;
        return preview;
    }
    QWidget *previewWindow() { return shell().windows().find(QStringLiteral("preview")); }
    // Creates the indicator window if needed and returns its view, or null when the window could
    // not be made.
    ui::RecordingIndicatorView *indicatorView()
    {
        return native::ensure_recording_indicator_window(shell())
                   ? view<ui::RecordingIndicatorView>("recording-indicator")
                   : nullptr;
    }
    bridge::Result setPhase(const char *name)
    {
        return invoke("orvik_set_recording_indicator_phase", {{QStringLiteral("phase"), QString::fromLatin1(name)}});
    }

    ui::UiLayer ui_{bridge()};
};

}  // namespace

// The show command comes first and the window is created for it; the test passes only if the fresh
// view fetches text that was already waiting.
TEST_F(OverlayViews, APreviewSentBeforeItsWindowExistedIsShown)
{
    // The new view pulls the waiting text itself.
    ASSERT_NE(previewShowing(QStringLiteral("first dictation")), nullptr);
}

TEST_F(OverlayViews, ALaterPreviewReplacesTheTextInTheSameView)
{
    auto *preview = previewShowing(QStringLiteral("first dictation"));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(showPreview(QStringLiteral("second dictation")), test::kNull);
    // Pointer equality proves that the window and its view were reused, not rebuilt for the second
    // text.
    EXPECT_EQ(view<ui::PreviewView>("preview"), preview) << "the same window and view";
    ASSERT_TRUE(test::spin_until([&] { return preview->text() == QStringLiteral("second dictation"); }));
}

TEST_F(OverlayViews, EscapeInThePreviewHidesItsWindowWithoutPasting)
{
    auto *preview = previewShowing(QStringLiteral("dictation"));
    ASSERT_NE(preview, nullptr);
    QWidget *window = previewWindow();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(preview, Qt::Key_Escape);
    ASSERT_TRUE(test::spin_until([&] { return !window->isVisible(); }));
    // The text is still there after hiding, so Escape only hid the window and cleared nothing.
    EXPECT_EQ(preview->text(), QStringLiteral("dictation"));
}

TEST_F(OverlayViews, EscapeOnThePreviewWindowItselfHidesItToo)
{
    // As when nothing inside has the focus.
    auto *preview = previewShowing(QStringLiteral("dictation"));
    ASSERT_NE(preview, nullptr);
    QWidget *window = previewWindow();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::spin_until([&] { return !window->isVisible(); }));
    EXPECT_EQ(preview->text(), QStringLiteral("dictation"));
}

TEST_F(OverlayViews, TheIndicatorViewFollowsThePhaseCommands)
{
    auto *indicator = indicatorView();
    ASSERT_NE(indicator, nullptr);
    // A newly made indicator starts in the Recording phase.
    EXPECT_EQ(indicator->phase(), ui::IndicatorPhase::Recording);
    // Steps through every phase and back to Recording, waiting each time because the change
    // reaches the view over the bridge.
    for (const auto &[name, phase] :
         {std::pair{"processing", ui::IndicatorPhase::Processing}, std::pair{"done", ui::IndicatorPhase::Done},
          std::pair{"recording", ui::IndicatorPhase::Recording}}) {
        ASSERT_EQ(setPhase(name), test::kNull);
        ASSERT_TRUE(test::spin_until([&, phase = phase] { return indicator->phase() == phase; })) << name;
    }
}

TEST_F(OverlayViews, HiddenHidesTheIndicatorWindowAndTheViewKeepsItsPhase)
{
    // "hidden" sends nothing to the view.
    auto *indicator = indicatorView();
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(setPhase("processing"), test::kNull);
    ASSERT_TRUE(test::spin_until([&] { return indicator->phase() == ui::IndicatorPhase::Processing; }));
    ASSERT_EQ(setPhase("hidden"), test::kNull);
    // Checked at once, without polling: the window is already hidden when the command returns.
    EXPECT_FALSE(shell().windows().find(QStringLiteral("recording-indicator"))->isVisible());
    // The view still shows Processing because "hidden" acts on the window only.
    EXPECT_EQ(indicator->phase(), ui::IndicatorPhase::Processing);
}
