/*
 * Holds the built-in table of known applications and the lookups over it. Each row gives a key, a
 * category, a display caption, and the window-title patterns, executable names, bundle ids and
 * package ids that identify the application. rowSpecs writes the rows with designated
 * initializers, and buildEntries turns each one into an AppEntry: it folds the Linux process and
 * id lists into the general ones, fills an empty suggestion list from the category's defaults, and
 * pairs every title pattern with the row's case flag. appEntries builds that list once and hands
 * out a read-only view of it. getCaptionLabel maps a row key to its caption through a hash built
 * from those entries, and appCategoryName gives each category a lowercase name.
 */
#include "ui/features/catalogue/app_catalogue.h"

#include <QHash>

#include <vector>

namespace orvik::ui {
namespace {

using enum AppCategory;

// One row as written below. An empty `suggest` takes the category's usual
// suggestions. The Linux identifiers are what the Linux window context
// reports: the executable name behind the window's process, and the
// application id (GTK id, Flatpak id or reverse-DNS window class).
struct RowSpec {
    // Stable identifier of the row. buildEntries converts it with QString::fromLatin1, so it must
    // stay within Latin-1; the table keeps to lowercase ASCII with underscores. getCaptionLabel
    // finds captions by this key.
    const char *key;
    // Picks the row's section and, when suggest is empty, the defaults that usualSuggestions
    // returns for it; appCategoryName turns it into a lowercase name.
    AppCategory category;
    // Display name, read with fromUtf8, so captions outside Latin-1 (the Cyrillic one in the email
    // section, for instance) come through intact. Captions need not be unique: two email rows
    // share one and are told apart only by key.
    const char *caption;
    // Window-title patterns kept as source text. Raw string literals R"(...)" pass sequences such
    // as \. and \b through unchanged, where an ordinary literal would need every backslash
    // doubled. Dots that must be literal are escaped as \. in the rows. Nothing here checks that a
    // pattern is valid; buildEntries hands each source on as written.
    QStringList titles = {};
    // One flag for the whole row: buildEntries attaches it to every pattern in titles, so a single
    // row cannot mix case-sensitive and case-insensitive patterns. A row that needs both would
    // have to be split into two rows.
    bool titlesCaseSensitive = false;
    // Executable names as the window context reports them. buildEntries appends linuxProcesses to
    // this list, so the finished entry keeps no record of which platform a name came from.
    QStringList processes = {};
    // Bundle or application ids; merged with linuxBundles in the same way, general ids first.
    QStringList bundles = {};
    // Package ids. Unlike processes and bundles, this list has no Linux counterpart to merge, so
    // it reaches the entry unchanged.
    QStringList packages = {};
    // Suggestion keys for this application, in order. A non-empty list replaces the category's
    // defaults outright instead of adding to them. Example: a Chat row that sets two keys ends up
    // with exactly those two, and the Chat default is not added.
    QStringList suggest = {};
    // Passed to the entry unchanged. Only the browser rows set it, and each of them does.
    bool fallback = false;
    // Field order matters. C++ designated initializers must follow declaration order, which is why
    // rows write .suggest and .fallback before .linuxProcesses and .linuxBundles. A field added to
    // RowSpec must be written at its declared position in every row that sets it, or the row will
    // not compile.
    QStringList linuxProcesses = {};
    // Ids from the Linux window context's application id, appended after bundles by buildEntries.
    QStringList linuxBundles = {};
};

// Defaults for rows whose suggest list is empty. Example: a Docs row with no suggest ends up with
// professional then polish, in that order, and a Code row with none gets the single key commit_pr.
QStringList usualSuggestions(AppCategory category)
{
    // There is no default label, so a compiler that checks switch coverage reports any category
    // added to AppCategory but left out here.
    switch (category) {
    case Email: return {"email", "reply"};
    case Chat: return {"slack_dm"};
    case Social: return {"tweet"};
    case Ai: return {"llm_prompt"};
    case Code: return {"commit_pr"};
    case Docs: return {"professional", "polish"};
    case Pm: return {"bullets", "reply"};
    case Spreadsheet: return {"bullets"};
    // Crm lists reply before email, and Email lists them the other way round; the order is copied
    // into the entry as it stands.
    case Crm: return {"reply", "email"};
    case Meeting: return {"bullets", "summarize"};
    case Design: return {"image_prompt"};
    case Browser: return {"polish"};
    case Forum: return {"reply"};
    }
    // Reached only for a value outside the enumerators, such as an integer cast to AppCategory. A
    // row carrying one would get no suggestions.
    return {};
}

// Builds the whole table from scratch on each call. Its only caller is buildEntries, whose result
// appEntries keeps, so the table is in practice built once. Rows are grouped by category, and
// appEntries keeps that order, so a reader that stops at its first match sees earlier rows first.
// Some identifiers appear in more than one row, such as a process name shared by a chat row and a
// meeting row, or a bundle id shared by a chat row and a social row; the table keeps every copy
// and does not choose between them.
std::vector<RowSpec> rowSpecs()
{
    // clang-format off
    return {
        // email
        {.key = "outlook", .category = Email, .caption = "Outlook", .processes = {"outlook.exe"},
         .bundles = {"com.microsoft.Outlook"}, .packages = {"com.microsoft.office.outlook"}},
        {.key = "apple_mail", .category = Email, .caption = "Mail", .bundles = {"com.apple.mail"}},
        {.key = "thunderbird", .category = Email, .caption = "Thunderbird", .processes = {"thunderbird.exe"},
         .bundles = {"org.mozilla.thunderbird"}, .packages = {"net.thunderbird.android"},
         .linuxProcesses = {"thunderbird", "thunderbird-bin"}},
        {.key = "gmail_web", .category = Email, .caption = "Gmail", .titles = {R"((Gmail|Inbox \())"}},
        {.key = "gmail_app", .category = Email, .caption = "Gmail", .bundles = {"com.google.Gmail"},
         .packages = {"com.google.android.gm"}},
        {.key = "protonmail", .category = Email, .caption = "Proton Mail", .titles = {"Proton Mail"},
         .bundles = {"ch.protonmail.protonmail"}, .packages = {"ch.protonmail.android"}},
        {.key = "fastmail", .category = Email, .caption = "Fastmail", .titles = {"Fastmail"},
         .bundles = {"com.fastmail.app"}, .packages = {"com.fastmail.app"}},
        {.key = "hey", .category = Email, .caption = "HEY", .titles = {"HEY"}, .titlesCaseSensitive = true,
         .bundles = {"com.basecamp.hey"}, .packages = {"com.basecamp.hey"}},
        {.key = "spark", .category = Email, .caption = "Spark",
         .bundles = {"com.readdle.smartemail", "com.readdle.smartemail-Mac"}, .packages = {"com.readdle.spark"}},
        {.key = "superhuman", .category = Email, .caption = "Superhuman", .bundles = {"com.superhuman.electronmail"}},
        {.key = "yandex_mail", .category = Email, .caption = "Яндекс.Почта", .titles = {R"(Яндекс\.Почта)"},
         .packages = {"ru.yandex.mail"}},
        {.key = "mail_ru", .category = Email, .caption = "Mail.ru", .titles = {R"(Почта Mail\.ru)"},
         .packages = {"ru.mail.mailapp"}},
        {.key = "web_de_gmx", .category = Email, .caption = "WEB.DE / GMX", .titles = {R"(WEB\.DE|GMX)"},
         .packages = {"de.web.mobile.android.mail", "de.gmx.mobile.android.mail"}},
        {.key = "walla_mail", .category = Email, .caption = "Walla! Mail",
         .titles = {"Walla.*Mail", R"(mail\.walla\.co\.il)"}},
        {.key = "naver_mail", .category = Email, .caption = "Naver Mail", .titles = {"네이버 메일"},
         .packages = {"com.nhn.android.mail"}},
        {.key = "qq_mail", .category = Email, .caption = "QQ Mail", .titles = {"QQ邮箱"},
         .packages = {"com.tencent.androidqqmail"}},
        {.key = "outlook_web", .category = Email, .caption = "Outlook (web)",
         .titles = {"Outlook", R"(outlook\.live\.com)", R"(outlook\.office\.com)"}},

        // chat
        {.key = "slack", .category = Chat, .caption = "Slack", .titles = {"Slack$"}, .processes = {"slack.exe"},
         .bundles = {"com.tinyspeck.slackmacgap"}, .packages = {"com.Slack"}, .linuxProcesses = {"slack"},
         .linuxBundles = {"com.slack.Slack"}},
        {.key = "teams", .category = Chat, .caption = "Microsoft Teams", .processes = {"teams.exe", "ms-teams.exe"},
         .bundles = {"com.microsoft.teams2", "com.microsoft.teams"}, .packages = {"com.microsoft.teams"},
         .suggest = {"slack_dm", "reply"}, .linuxProcesses = {"teams-for-linux"},
         .linuxBundles = {"com.github.IsmaelMartinez.teams_for_linux"}},
        {.key = "discord", .category = Chat, .caption = "Discord", .processes = {"discord.exe"},
         .bundles = {"com.hnc.Discord"}, .packages = {"com.discord"}, .linuxProcesses = {"discord"},
         .linuxBundles = {"com.discordapp.Discord"}},
        {.key = "telegram", .category = Chat, .caption = "Telegram", .processes = {"telegram.exe"},
         .bundles = {"ru.keepcoder.Telegram"}, .packages = {"org.telegram.messenger"},
         .linuxProcesses = {"telegram-desktop", "telegram"}, .linuxBundles = {"org.telegram.desktop"}},
        {.key = "whatsapp", .category = Chat, .caption = "WhatsApp", .processes = {"whatsapp.exe"},
         .bundles = {"net.whatsapp.WhatsApp"}, .packages = {"com.whatsapp"}},
        {.key = "signal", .category = Chat, .caption = "Signal", .processes = {"signal.exe"},
         .bundles = {"org.whispersystems.signal"}, .packages = {"org.thoughtcrime.securesms"},
         .linuxProcesses = {"signal-desktop"}, .linuxBundles = {"org.signal.Signal"}},
        {.key = "imessage", .category = Chat, .caption = "Messages", .bundles = {"com.apple.MobileSMS", "com.apple.iChat"}},
        {.key = "skype", .category = Chat, .caption = "Skype", .processes = {"skype.exe"}, .bundles = {"com.skype.skype"},
         .packages = {"com.skype.raider"}, .suggest = {"slack_dm", "reply"}, .linuxProcesses = {"skypeforlinux"},
         .linuxBundles = {"com.skype.Client"}},
        {.key = "viber", .category = Chat, .caption = "Viber", .processes = {"viber.exe"}, .bundles = {"com.viber"},
         .packages = {"com.viber.voip"}, .linuxProcesses = {"viber"}, .linuxBundles = {"com.viber.Viber"}},
        {.key = "wechat", .category = Chat, .caption = "WeChat", .processes = {"wechat.exe"},
         .bundles = {"com.tencent.xinWeChat"}, .packages = {"com.tencent.mm"}, .linuxProcesses = {"wechat"},
         .linuxBundles = {"com.tencent.WeChat"}},
        {.key = "qq", .category = Chat, .caption = "QQ", .processes = {"qq.exe"}, .bundles = {"com.tencent.qq"},
         .packages = {"com.tencent.mobileqq"}, .linuxProcesses = {"qq"}, .linuxBundles = {"com.qq.QQ"}},
        {.key = "line", .category = Chat, .caption = "LINE", .processes = {"line.exe"}, .bundles = {"com.linecorp.line"},
         .packages = {"jp.naver.line.android"}},
        {.key = "kakaotalk", .category = Chat, .caption = "KakaoTalk", .processes = {"kakaotalk.exe"},
         .bundles = {"com.kakao.KakaoTalk"}, .packages = {"com.kakao.talk"}},
        {.key = "dingtalk", .category = Chat, .caption = "DingTalk", .processes = {"dingtalk.exe"},
         .bundles = {"com.alibaba.DingTalk"}, .packages = {"com.alibaba.android.rimet"},
         .suggest = {"slack_dm", "professional"}},
        {.key = "feishu_lark", .category = Chat, .caption = "Lark / Feishu", .processes = {"feishu.exe", "lark.exe"},
         .bundles = {"com.bytedance.ee.feishu"}, .packages = {"com.ss.android.lark"},
         .suggest = {"slack_dm", "professional"}},
        {.key = "messenger_meta", .category = Chat, .caption = "Messenger", .bundles = {"com.facebook.archon"},
         .packages = {"com.facebook.orca"}},
        {.key = "instagram_dm", .category = Chat, .caption = "Instagram DM", .titles = {"Instagram.*Direct"},
         .bundles = {"com.burbn.instagram"}},
        {.key = "google_chat", .category = Chat, .caption = "Google Chat", .titles = {"Google Chat"},
         .packages = {"com.google.android.apps.dynamite"}},
        {.key = "zoom_chat", .category = Chat, .caption = "Zoom Chat", .processes = {"zoom.exe"},
         .bundles = {"us.zoom.xos"}, .packages = {"us.zoom.videomeetings"}, .linuxProcesses = {"zoom"},
         .linuxBundles = {"us.zoom.Zoom"}},
        {.key = "element", .category = Chat, .caption = "Element", .processes = {"element.exe"},
         .bundles = {"com.element.app.electron"}, .packages = {"im.vector.app"}, .linuxProcesses = {"element-desktop"},
         .linuxBundles = {"im.riot.Riot"}},
        {.key = "mattermost", .category = Chat, .caption = "Mattermost", .processes = {"mattermost.exe"},
         .bundles = {"com.mattermost.rn"}, .packages = {"com.mattermost.rn"},
         .linuxProcesses = {"mattermost-desktop"}, .linuxBundles = {"com.mattermost.Desktop"}},
        {.key = "sharechat", .category = Chat, .caption = "ShareChat", .packages = {"in.mohalla.sharechat"}},
        {.key = "jio_chat", .category = Chat, .caption = "JioChat", .packages = {"com.jiochat.jiochatapp"}},
        {.key = "naver_band", .category = Chat, .caption = "Naver BAND", .packages = {"com.nhn.android.band"}},

        // social
        {.key = "twitter_x", .category = Social, .caption = "X (Twitter)",
         .titles = {R"(X \(.*Twitter\)|Twitter$|^X$)", R"(\bx\.com\b)"}, .bundles = {"com.atebits.Tweetie2"},
         .packages = {"com.twitter.android"}},
        {.key = "linkedin", .category = Social, .caption = "LinkedIn", .titles = {"LinkedIn"},
         .bundles = {"com.linkedin.LinkedIn"}, .packages = {"com.linkedin.android"}, .suggest = {"professional"}},
        {.key = "reddit", .category = Social, .caption = "Reddit", .titles = {R"(reddit\.com)"},
         .bundles = {"com.christianselig.Apollo", "com.reddit.Reddit"}, .packages = {"com.reddit.frontpage"},
         .suggest = {"reply"}},
        {.key = "threads", .category = Social, .caption = "Threads", .titles = {"Threads"},
         .bundles = {"com.burbn.barcelona"}, .packages = {"com.instagram.barcelona"}},
        {.key = "bluesky", .category = Social, .caption = "Bluesky", .titles = {"Bluesky", R"(bsky\.app)"},
         .bundles = {"xyz.blueskyweb.app"}, .packages = {"xyz.blueskyweb.app"}},
        {.key = "mastodon", .category = Social, .caption = "Mastodon", .titles = {"Mastodon"},
         .packages = {"org.joinmastodon.android"}},
        {.key = "facebook", .category = Social, .caption = "Facebook", .titles = {"Facebook"},
         .bundles = {"com.facebook.archon"}, .packages = {"com.facebook.katana"}, .suggest = {"casual"}},
        {.key = "instagram", .category = Social, .caption = "Instagram", .bundles = {"com.burbn.instagram"},
         .packages = {"com.instagram.android"}, .suggest = {"casual"}},
        {.key = "tiktok", .category = Social, .caption = "TikTok", .bundles = {"com.zhiliaoapp.musically"},
         .packages = {"com.zhiliaoapp.musically"}},
        {.key = "weibo", .category = Social, .caption = "Weibo", .titles = {"微博"}, .packages = {"com.sina.weibo"}},
        {.key = "xiaohongshu", .category = Social, .caption = "Xiaohongshu", .packages = {"com.xingin.xhs"},
         .suggest = {"casual"}},
        {.key = "zhihu", .category = Social, .caption = "Zhihu", .bundles = {"com.zhihu.ios"},
         .packages = {"com.zhihu.android"}, .suggest = {"professional", "summarize"}},
        {.key = "vk", .category = Social, .caption = "VK", .titles = {"ВКонтакте|VK$"}, .bundles = {"com.vk.vkclient"},
         .packages = {"com.vkontakte.android"}, .suggest = {"casual"}},
        {.key = "ok_ru", .category = Social, .caption = "Odnoklassniki", .titles = {"Одноклассники"},
         .packages = {"ru.ok.android"}, .suggest = {"casual"}},
        {.key = "pikabu", .category = Social, .caption = "Pikabu", .packages = {"ru.pikabu.android"},
         .suggest = {"reply"}},
        {.key = "il_news_sites", .category = Social, .caption = "IL news site",
         .titles = {"(Walla|Ynet|Calcalist|TheMarker|Haaretz|Mako)"}, .suggest = {"reply"}},

        // ai
        {.key = "chatgpt", .category = Ai, .caption = "ChatGPT", .titles = {"ChatGPT"}, .processes = {"chatgpt.exe"},
         .bundles = {"com.openai.chat"}, .packages = {"com.openai.chatgpt"}},
        {.key = "claude", .category = Ai, .caption = "Claude", .titles = {"Claude"}, .processes = {"claude.exe"},
         .bundles = {"com.anthropic.claudefordesktop"}, .packages = {"com.anthropic.claude"}},
        {.key = "gemini", .category = Ai, .caption = "Gemini", .titles = {"Gemini"}, .bundles = {"com.google.Gemini"},
         .packages = {"com.google.android.apps.bard"}},
        {.key = "perplexity", .category = Ai, .caption = "Perplexity", .titles = {"Perplexity"},
         .processes = {"perplexity.exe"}, .bundles = {"ai.perplexity.app"}, .packages = {"ai.perplexity.app.android"}},
        // The assistant's name is the bare word "Pi": only whole words, so that
        // titles with "pi" inside a word (Copilot, Pipedrive, Pivotal) go on to
        // their own rows.
        {.key = "pi_inflection", .category = Ai, .caption = "Pi",
         .titles = {R"(^Pi(?:$|[\s,:|—–])|\bHey ?pi\b|\bpi\.ai\b)"}, .bundles = {"ai.inflection.pi"},
         .packages = {"ai.inflection.pi"}},
        {.key = "copilot_ms", .category = Ai, .caption = "Copilot", .titles = {"Microsoft Copilot|^Copilot"},
         .bundles = {"com.microsoft.copilot"}, .packages = {"com.microsoft.copilot"}},
        {.key = "anthropic_console", .category = Ai, .caption = "Anthropic Console",
         .titles = {"Anthropic Console", R"(console\.anthropic\.com)"}},
        {.key = "openai_playground", .category = Ai, .caption = "OpenAI Playground",
         .titles = {"OpenAI Playground", R"(platform\.openai\.com)"}},
        {.key = "poe", .category = Ai, .caption = "Poe", .titles = {"^Poe"}, .bundles = {"com.quora.poe"},
         .packages = {"com.poe.android"}},
        {.key = "huggingface_chat", .category = Ai, .caption = "Hugging Face Chat",
         .titles = {"HuggingChat|Hugging Face"}},
        {.key = "character_ai", .category = Ai, .caption = "Character.AI", .titles = {R"(Character\.AI)"},
         .bundles = {"ai.character.app"}, .packages = {"ai.character.app"}, .suggest = {"casual"}},
        {.key = "midjourney_discord", .category = Ai, .caption = "Midjourney", .titles = {"Midjourney"},
         .suggest = {"image_prompt"}},
        {.key = "dalle_chatgpt", .category = Ai, .caption = "DALL·E", .titles = {"(DALL-E|DALL·E|image generator)"},
         .suggest = {"image_prompt"}},
        {.key = "ideogram", .category = Ai, .caption = "Ideogram", .titles = {"Ideogram"}, .suggest = {"image_prompt"}},
        {.key = "leonardo", .category = Ai, .caption = "Leonardo.Ai", .titles = {R"(Leonardo\.Ai)"},
         .suggest = {"image_prompt"}},
        {.key = "replicate", .category = Ai, .caption = "Replicate", .titles = {"Replicate"}},

        // code
        {.key = "vscode", .category = Code, .caption = "VS Code", .processes = {"code.exe", "code - insiders.exe"},
         .bundles = {"com.microsoft.VSCode", "com.microsoft.VSCodeInsiders"},
         .linuxProcesses = {"code", "code-insiders"}, .linuxBundles = {"com.visualstudio.code"}},
        {.key = "vscodium", .category = Code, .caption = "VSCodium", .processes = {"vscodium.exe"},
         .bundles = {"com.vscodium"}, .linuxProcesses = {"codium"}, .linuxBundles = {"com.vscodium.codium"}},
        {.key = "cursor", .category = Code, .caption = "Cursor", .processes = {"cursor.exe"},
         .bundles = {"com.todesktop.230313mzl4w4u92"}, .suggest = {"commit_pr", "llm_prompt"},
         .linuxProcesses = {"cursor"}},
        {.key = "windsurf", .category = Code, .caption = "Windsurf", .processes = {"windsurf.exe"},
         .bundles = {"com.exafunction.windsurf"}, .suggest = {"commit_pr", "llm_prompt"},
         .linuxProcesses = {"windsurf"}},
        {.key = "zed", .category = Code, .caption = "Zed", .processes = {"zed.exe"}, .bundles = {"dev.zed.Zed"},
         .linuxProcesses = {"zed", "zed-editor"}},
        {.key = "sublime", .category = Code, .caption = "Sublime Text", .processes = {"sublime_text.exe"},
         .bundles = {"com.sublimetext.4", "com.sublimetext.3"}, .linuxProcesses = {"sublime_text"},
         .linuxBundles = {"com.sublimetext.three"}},
        {.key = "atom", .category = Code, .caption = "Atom", .processes = {"atom.exe"}, .bundles = {"com.github.atom"},
         .linuxProcesses = {"atom"}},
        {.key = "intellij", .category = Code, .caption = "IntelliJ IDEA", .processes = {"idea64.exe", "idea.exe"},
         .bundles = {"com.jetbrains.intellij"}, .linuxProcesses = {"idea"},
         .linuxBundles = {"com.jetbrains.IntelliJ-IDEA-Community", "com.jetbrains.IntelliJ-IDEA-Ultimate"}},
        {.key = "pycharm", .category = Code, .caption = "PyCharm", .processes = {"pycharm64.exe"},
         .bundles = {"com.jetbrains.pycharm"}, .linuxProcesses = {"pycharm"},
         .linuxBundles = {"com.jetbrains.PyCharm-Community", "com.jetbrains.PyCharm-Professional"}},
        {.key = "webstorm", .category = Code, .caption = "WebStorm", .processes = {"webstorm64.exe"},
         .bundles = {"com.jetbrains.WebStorm"}, .linuxProcesses = {"webstorm"}},
        {.key = "goland", .category = Code, .caption = "GoLand", .processes = {"goland64.exe"},
         .bundles = {"com.jetbrains.goland"}, .linuxProcesses = {"goland"}},
        {.key = "rustrover", .category = Code, .caption = "RustRover", .processes = {"rustrover64.exe"},
         .bundles = {"com.jetbrains.rustrover"}, .linuxProcesses = {"rustrover"}},
        {.key = "rider", .category = Code, .caption = "Rider", .processes = {"rider64.exe"},
         .bundles = {"com.jetbrains.rider"}, .linuxProcesses = {"rider"}},
        {.key = "android_studio", .category = Code, .caption = "Android Studio", .processes = {"studio64.exe"},
         .bundles = {"com.google.android.studio"}, .linuxProcesses = {"studio"},
         .linuxBundles = {"com.google.AndroidStudio"}},
        {.key = "xcode", .category = Code, .caption = "Xcode", .bundles = {"com.apple.dt.Xcode"}},
        {.key = "visual_studio", .category = Code, .caption = "Visual Studio", .processes = {"devenv.exe"},
         .bundles = {"com.microsoft.VisualStudio"}},
        {.key = "eclipse", .category = Code, .caption = "Eclipse", .processes = {"eclipse.exe"},
         .bundles = {"org.eclipse.platform.ide"}, .linuxProcesses = {"eclipse"}, .linuxBundles = {"org.eclipse.Java"}},
        {.key = "neovim", .category = Code, .caption = "Neovim", .processes = {"nvim.exe", "nvim"},
         .linuxProcesses = {"nvim-qt", "neovide"}, .linuxBundles = {"io.neovim.nvim"}},
        {.key = "emacs", .category = Code, .caption = "Emacs", .processes = {"emacs.exe"}, .bundles = {"org.gnu.Emacs"},
         .linuxProcesses = {"emacs", "emacs-gtk", "emacs-lucid", "emacs-pgtk"}},
        {.key = "github_desktop", .category = Code, .caption = "GitHub Desktop", .processes = {"githubdesktop.exe"},
         .bundles = {"com.github.GitHubClient"}, .linuxProcesses = {"github-desktop"},
         .linuxBundles = {"io.github.shiftey.Desktop"}},
        {.key = "gitkraken", .category = Code, .caption = "GitKraken", .processes = {"gitkraken.exe"},
         .bundles = {"com.axosoft.gitkraken"}, .linuxProcesses = {"gitkraken"}},
        {.key = "sourcetree", .category = Code, .caption = "Sourcetree", .processes = {"sourcetree.exe"},
         .bundles = {"com.torusknot.SourceTreeNotMAS"}},
        {.key = "fork_git", .category = Code, .caption = "Fork", .processes = {"fork.exe"},
         .bundles = {"com.DanPristupov.Fork"}},
        {.key = "tower_git", .category = Code, .caption = "Tower", .processes = {"tower.exe"},
         .bundles = {"com.fournova.Tower3"}},
        // One row for every terminal program.
        {.key = "terminal", .category = Code, .caption = "Terminal",
         .processes = {"cmd.exe", "pwsh.exe", "powershell.exe", "alacritty.exe", "wezterm.exe"},
         .bundles = {"com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp"}, .suggest = {"polish"},
         .linuxProcesses = {"gnome-terminal-server", "kgx", "ptyxis", "konsole", "xterm", "alacritty", "kitty",
                            "wezterm-gui", "foot", "ghostty", "xfce4-terminal", "mate-terminal", "lxterminal",
                            "qterminal", "tilix", "terminology", "urxvt", "rxvt", "st", "sakura", "warp"},
         .linuxBundles = {"org.gnome.Terminal", "org.gnome.Console", "org.gnome.Ptyxis", "app.devsuite.Ptyxis",
                          "org.kde.konsole", "org.wezfurlong.wezterm", "com.mitchellh.ghostty", "com.gexperts.Tilix",
                          "io.elementary.terminal"}},
        {.key = "windows_terminal", .category = Code, .caption = "Windows Terminal",
         .processes = {"windowsterminal.exe", "wt.exe"}, .bundles = {"Microsoft.WindowsTerminal"},
         .suggest = {"polish"}},
        {.key = "postman", .category = Code, .caption = "Postman", .processes = {"postman.exe"},
         .bundles = {"com.postmanlabs.mac"}, .linuxProcesses = {"postman"}, .linuxBundles = {"com.getpostman.Postman"}},
        {.key = "insomnia", .category = Code, .caption = "Insomnia", .processes = {"insomnia.exe"},
         .bundles = {"com.insomnia.app"}, .linuxProcesses = {"insomnia"}, .linuxBundles = {"rest.insomnia.Insomnia"}},

        // docs
        {.key = "notion", .category = Docs, .caption = "Notion", .titles = {"Notion$"}, .processes = {"notion.exe"},
         .bundles = {"notion.id"}, .packages = {"notion.id"}, .suggest = {"bullets", "summarize", "polish"}},
        {.key = "obsidian", .category = Docs, .caption = "Obsidian", .processes = {"obsidian.exe"},
         .bundles = {"md.obsidian"}, .packages = {"md.obsidian"}, .suggest = {"bullets", "polish"},
         .linuxProcesses = {"obsidian"}, .linuxBundles = {"md.obsidian.Obsidian"}},
        {.key = "bear", .category = Docs, .caption = "Bear", .bundles = {"net.shinyfrog.bear"},
         .suggest = {"polish", "bullets"}},
        {.key = "craft", .category = Docs, .caption = "Craft", .bundles = {"com.lukilabs.lukiapp"},
         .suggest = {"bullets", "polish"}},
        {.key = "roam", .category = Docs, .caption = "Roam Research", .titles = {"Roam Research"},
         .suggest = {"bullets", "polish"}},
        {.key = "logseq", .category = Docs, .caption = "Logseq", .processes = {"logseq.exe"},
         .bundles = {"com.logseq.logseq"}, .packages = {"com.logseq.app"}, .suggest = {"bullets", "polish"},
         .linuxProcesses = {"logseq"}},
        {.key = "word", .category = Docs, .caption = "Word", .processes = {"winword.exe"},
         .bundles = {"com.microsoft.Word"}, .packages = {"com.microsoft.office.word"}},
        {.key = "google_docs", .category = Docs, .caption = "Google Docs",
         .titles = {"Google Docs", R"(docs\.google\.com\/document)"}, .bundles = {"com.google.Docs"},
         .packages = {"com.google.android.apps.docs.editors.docs"}},
        {.key = "pages", .category = Docs, .caption = "Pages", .bundles = {"com.apple.iWork.Pages"}},
        // On Linux every LibreOffice window belongs to the one office process.
        {.key = "libreoffice_writer", .category = Docs, .caption = "LibreOffice Writer",
         .bundles = {"org.libreoffice.script"}, .linuxProcesses = {"soffice.bin"},
         .linuxBundles = {"org.libreoffice.LibreOffice"}},
        {.key = "apple_notes", .category = Docs, .caption = "Notes", .bundles = {"com.apple.Notes"},
         .suggest = {"bullets", "polish"}},
        {.key = "onenote", .category = Docs, .caption = "OneNote", .processes = {"onenote.exe"},
         .bundles = {"com.microsoft.onenote.mac"}, .packages = {"com.microsoft.office.onenote"},
         .suggest = {"bullets", "polish"}},
        {.key = "evernote", .category = Docs, .caption = "Evernote", .processes = {"evernote.exe"},
         .bundles = {"com.evernote.Evernote"}, .packages = {"com.evernote"}, .suggest = {"bullets", "polish"}},
        {.key = "simplenote", .category = Docs, .caption = "Simplenote", .processes = {"simplenote.exe"},
         .bundles = {"com.automattic.Simplenote"}, .packages = {"com.automattic.simplenote"}, .suggest = {"polish"},
         .linuxProcesses = {"simplenote"}},
        {.key = "day_one", .category = Docs, .caption = "Day One", .bundles = {"com.dayoneapp.dayone"},
         .packages = {"com.dayoneapp.dayone"}, .suggest = {"casual"}},
        {.key = "ghost_admin", .category = Docs, .caption = "Ghost", .titles = {"Ghost — "}},
        {.key = "substack", .category = Docs, .caption = "Substack", .titles = {"Substack"},
         .packages = {"com.substack.app"}},
        {.key = "medium", .category = Docs, .caption = "Medium", .titles = {"^Medium$", R"(medium\.com)"},
         .bundles = {"com.medium.Medium"}, .packages = {"com.medium.reader"}},
        {.key = "beehiiv", .category = Docs, .caption = "beehiiv", .titles = {"beehiiv"}},
        {.key = "convertkit", .category = Docs, .caption = "Kit", .titles = {"(Kit|ConvertKit)"}},
        {.key = "naver_blog", .category = Docs, .caption = "Naver Blog", .titles = {"네이버 블로그"},
         .packages = {"com.nhn.android.blog"}, .suggest = {"polish"}},
        {.key = "note_jp", .category = Docs, .caption = "note", .titles = {"^note$"}, .bundles = {"com.piece.note"},
         .suggest = {"polish"}},

        // project management
        {.key = "jira", .category = Pm, .caption = "Jira", .titles = {"Jira"}, .bundles = {"com.atlassian.jira"},
         .packages = {"com.atlassian.android.jira.core"}},
        {.key = "linear", .category = Pm, .caption = "Linear", .processes = {"linear.exe"},
         .bundles = {"com.linear.LinearMac"}},
        {.key = "github_issue", .category = Pm, .caption = "GitHub issue", .titles = {R"(github\.com\/.+\/issues\/)"},
         .suggest = {"reply", "bullets"}},
        {.key = "github_pr", .category = Pm, .caption = "GitHub PR", .titles = {R"(github\.com\/.+\/pull\/)"},
         .suggest = {"commit_pr", "reply"}},
        {.key = "gitlab", .category = Pm, .caption = "GitLab", .titles = {"GitLab"}, .suggest = {"commit_pr", "reply"}},
        {.key = "bitbucket", .category = Pm, .caption = "Bitbucket", .titles = {"Bitbucket"},
         .suggest = {"commit_pr", "reply"}},
        {.key = "asana", .category = Pm, .caption = "Asana", .titles = {"Asana"}, .bundles = {"com.asana.app"},
         .packages = {"com.asana.app"}},
        {.key = "trello", .category = Pm, .caption = "Trello", .titles = {"Trello"}, .bundles = {"com.atlassian.trello"},
         .packages = {"com.trello"}},
        {.key = "clickup", .category = Pm, .caption = "ClickUp", .titles = {"ClickUp"}, .processes = {"clickup.exe"},
         .bundles = {"com.clickup"}, .packages = {"co.mangotechnologies.clickup"}},
        {.key = "monday", .category = Pm, .caption = "monday.com", .titles = {R"(monday\.com)"},
         .packages = {"com.monday.monday"}},
        {.key = "basecamp", .category = Pm, .caption = "Basecamp", .titles = {"Basecamp"}, .bundles = {"com.basecamp"},
         .packages = {"com.basecamp.bc3"}},
        {.key = "height", .category = Pm, .caption = "Height", .bundles = {"com.height.app"}},
        {.key = "shortcut", .category = Pm, .caption = "Shortcut", .titles = {"Shortcut"}},
        {.key = "pivotaltracker", .category = Pm, .caption = "Pivotal Tracker", .titles = {"Pivotal Tracker"}},
        {.key = "confluence", .category = Pm, .caption = "Confluence", .titles = {"Confluence"},
         .packages = {"com.atlassian.android.confluence.core"}, .suggest = {"professional", "polish"}},
        {.key = "coda", .category = Pm, .caption = "Coda", .titles = {"Coda"}, .bundles = {"com.codahq.coda"},
         .suggest = {"professional", "bullets"}},
        {.key = "airtable", .category = Pm, .caption = "Airtable", .titles = {"Airtable"},
         .bundles = {"com.formagrid.airtable"}, .packages = {"com.formagrid.airtable"}, .suggest = {"bullets"}},

        // spreadsheet
        {.key = "excel", .category = Spreadsheet, .caption = "Excel", .processes = {"excel.exe"},
         .bundles = {"com.microsoft.Excel"}, .packages = {"com.microsoft.office.excel"}},
        {.key = "google_sheets", .category = Spreadsheet, .caption = "Google Sheets",
         .titles = {"Google Sheets", R"(docs\.google\.com\/spreadsheets)"},
         .packages = {"com.google.android.apps.docs.editors.sheets"}},
        {.key = "numbers", .category = Spreadsheet, .caption = "Numbers", .bundles = {"com.apple.iWork.Numbers"}},
        {.key = "smartsheet", .category = Spreadsheet, .caption = "Smartsheet", .titles = {"Smartsheet"},
         .packages = {"com.smartsheet.android"}},

        // crm and support
        {.key = "salesforce", .category = Crm, .caption = "Salesforce", .titles = {"Salesforce", R"(salesforce\.com)"},
         .bundles = {"com.salesforce.salesforce1"}, .packages = {"com.salesforce.chatter"},
         .suggest = {"professional", "email", "reply"}},
        {.key = "hubspot", .category = Crm, .caption = "HubSpot", .titles = {"HubSpot"}, .bundles = {"com.hubspot.hubspot"},
         .packages = {"com.hubspot.android"}, .suggest = {"professional", "email", "reply"}},
        {.key = "pipedrive", .category = Crm, .caption = "Pipedrive", .titles = {"Pipedrive"},
         .bundles = {"com.pipedrive"}, .packages = {"com.pipedrive"}, .suggest = {"professional", "reply"}},
        {.key = "intercom", .category = Crm, .caption = "Intercom", .titles = {"Intercom"},
         .bundles = {"com.intercom.intercom-messenger"}},
        {.key = "zendesk", .category = Crm, .caption = "Zendesk", .titles = {"Zendesk"}, .bundles = {"com.zendesk.app"},
         .packages = {"com.zendesk.android"}},
        {.key = "front", .category = Crm, .caption = "Front", .titles = {"^Front$"}, .bundles = {"com.frontapp.app"},
         .packages = {"com.frontapp.mobile"}},
        {.key = "help_scout", .category = Crm, .caption = "Help Scout", .titles = {"Help Scout"}},
        {.key = "freshdesk", .category = Crm, .caption = "Freshdesk", .titles = {"Freshdesk"}},
        {.key = "crisp", .category = Crm, .caption = "Crisp", .titles = {"Crisp$"}, .suggest = {"reply"}},
        {.key = "drift", .category = Crm, .caption = "Drift", .titles = {"Drift$"}, .suggest = {"reply"}},

        // meeting
        {.key = "zoom_meeting", .category = Meeting, .caption = "Zoom", .titles = {"Zoom Meeting"},
         .processes = {"zoom.exe"}, .bundles = {"us.zoom.xos"}, .suggest = {"bullets"}, .linuxProcesses = {"zoom"},
         .linuxBundles = {"us.zoom.Zoom"}},
        {.key = "google_meet", .category = Meeting, .caption = "Google Meet",
         .titles = {"Google Meet", R"(meet\.google\.com)"}, .suggest = {"bullets"}},
        {.key = "webex", .category = Meeting, .caption = "Webex", .bundles = {"Cisco-Systems.Spark"},
         .packages = {"com.cisco.webex.meetings"}, .suggest = {"bullets", "reply"}},
        {.key = "around", .category = Meeting, .caption = "Around", .processes = {"around.exe"},
         .bundles = {"com.aroundco.around"}, .suggest = {"slack_dm"}},
        {.key = "otter_ai", .category = Meeting, .caption = "Otter.ai", .titles = {R"(Otter\.ai)"},
         .bundles = {"com.aisense.otter"}, .packages = {"com.aisense.otter"}},
        {.key = "granola", .category = Meeting, .caption = "Granola", .processes = {"granola.exe"},
         .bundles = {"com.granola.notes"}},
        {.key = "fathom", .category = Meeting, .caption = "Fathom", .titles = {"^Fathom"}},

        // design
        {.key = "figma", .category = Design, .caption = "Figma", .titles = {"Figma$"}, .processes = {"figma.exe"},
         .bundles = {"com.figma.Desktop"}, .packages = {"com.figma.mirror"}, .suggest = {"image_prompt", "polish"}},
        {.key = "sketch", .category = Design, .caption = "Sketch", .bundles = {"com.bohemiancoding.sketch3"},
         .suggest = {"polish"}},
        {.key = "photoshop", .category = Design, .caption = "Photoshop", .processes = {"photoshop.exe"},
         .bundles = {"com.adobe.Photoshop"}},
        {.key = "illustrator", .category = Design, .caption = "Illustrator", .processes = {"illustrator.exe"},
         .bundles = {"com.adobe.illustrator"}},
        {.key = "canva", .category = Design, .caption = "Canva", .titles = {"Canva"}, .processes = {"canva.exe"},
         .bundles = {"com.canva.editor"}, .packages = {"com.canva.editor"}, .suggest = {"image_prompt", "tweet"}},
        {.key = "procreate", .category = Design, .caption = "Procreate", .bundles = {"com.savage.procreate"}},

        // browsers: weak rows, used only when nothing else matched
        {.key = "chrome", .category = Browser, .caption = "Chrome", .processes = {"chrome.exe"},
         .bundles = {"com.google.Chrome"}, .packages = {"com.android.chrome"}, .fallback = true,
         .linuxProcesses = {"chrome"}},
        {.key = "firefox", .category = Browser, .caption = "Firefox", .processes = {"firefox.exe"},
         .bundles = {"org.mozilla.firefox"}, .packages = {"org.mozilla.firefox"}, .fallback = true,
         .linuxProcesses = {"firefox", "firefox-esr", "firefox-bin"}},
        {.key = "safari", .category = Browser, .caption = "Safari", .bundles = {"com.apple.Safari"}, .fallback = true},
        {.key = "edge", .category = Browser, .caption = "Edge", .processes = {"msedge.exe"},
         .bundles = {"com.microsoft.edgemac"}, .packages = {"com.microsoft.emmx"}, .fallback = true,
         .linuxProcesses = {"msedge"}, .linuxBundles = {"com.microsoft.Edge"}},
        {.key = "brave", .category = Browser, .caption = "Brave", .processes = {"brave.exe"},
         .bundles = {"com.brave.Browser"}, .packages = {"com.brave.browser"}, .fallback = true,
         .linuxProcesses = {"brave"}},
        {.key = "arc", .category = Browser, .caption = "Arc", .processes = {"arc.exe"},
         .bundles = {"company.thebrowser.Browser"}, .fallback = true},
        {.key = "vivaldi", .category = Browser, .caption = "Vivaldi", .processes = {"vivaldi.exe"},
         .bundles = {"com.vivaldi.Vivaldi"}, .packages = {"com.vivaldi.browser"}, .fallback = true,
         .linuxProcesses = {"vivaldi-bin"}},
        {.key = "yandex_browser", .category = Browser, .caption = "Yandex Browser",
         .bundles = {"ru.yandex.searchplugin"}, .packages = {"com.yandex.browser"}, .fallback = true,
         .linuxProcesses = {"yandex_browser"}},

        // forums
        {.key = "stackoverflow", .category = Forum, .caption = "Stack Overflow",
         .titles = {"Stack Overflow", R"(stackoverflow\.com)"}, .suggest = {"reply", "polish"}},
        {.key = "hackernews", .category = Forum, .caption = "Hacker News",
         .titles = {"Hacker News", R"(news\.ycombinator\.com)"}},
        {.key = "quora", .category = Forum, .caption = "Quora", .titles = {"Quora"}, .packages = {"com.quora.android"},
         .suggest = {"professional", "polish"}},
        {.key = "dev_to", .category = Forum, .caption = "DEV Community", .titles = {"DEV Community", R"(\bdev\.to\b)"},
         .suggest = {"polish", "professional"}},
        {.key = "habr", .category = Forum, .caption = "Habr", .titles = {"Хабр|Habr"}, .suggest = {"professional"}},
        {.key = "github_discussions", .category = Forum, .caption = "GitHub Discussions",
         .titles = {R"(github\.com\/.+\/discussions)"}},
    };
    // clang-format on
}

// Converts each RowSpec into an AppEntry in table order, one entry per row. No row is dropped or
// merged, so appEntries has exactly as many entries as rowSpecs has rows.
std::vector<AppEntry> buildEntries()
{
    std::vector<AppEntry> entries;
    // rowSpecs returns a temporary vector. The range-for keeps it alive for the whole loop, so the
    // reference row stays valid while each entry is built.
    for (RowSpec &row : rowSpecs()) {
        // Example of the merge: a row with processes {a.exe} and linuxProcesses {a, a-bin} gives
        // processes {a.exe, a, a-bin}, general names first, and bundles are merged the same way.
        // titlePatterns starts empty and is filled just below, because each source needs the row's
        // case flag attached to it.
        AppEntry entry{
            .key = QString::fromLatin1(row.key),
            .category = row.category,
            .caption = QString::fromUtf8(row.caption),
            .processes = row.processes + row.linuxProcesses,
            .bundles = row.bundles + row.linuxBundles,
            .packages = row.packages,
            .titlePatterns = {},
            .suggest = row.suggest.isEmpty() ? usualSuggestions(row.category) : row.suggest,
            .fallback = row.fallback,
        };
        // Each title becomes its own pattern carrying the same flag, so a row with three titles
        // gives three patterns and a row with none gives an empty list.
        for (const QString &source : row.titles)
            entry.titlePatterns.append({source, row.titlesCaseSensitive});
        // Appending in loop order keeps the entries in the same order as the rows in rowSpecs.
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

// Gives each category a fixed lowercase name; for example, Pm gives pm and Crm gives crm. The
// names are spelled out here and are not taken from the enumerator names.
QString appCategoryName(AppCategory category)
{
    // Like usualSuggestions, this switch has no default label, so a category added to the enum but
    // missing here is reported by a compiler that checks switch coverage.
    switch (category) {
    case Email: return QStringLiteral("email");
    case Chat: return QStringLiteral("chat");
    case Social: return QStringLiteral("social");
    case Ai: return QStringLiteral("ai");
    case Code: return QStringLiteral("code");
    case Docs: return QStringLiteral("docs");
    case Pm: return QStringLiteral("pm");
    case Spreadsheet: return QStringLiteral("spreadsheet");
    case Crm: return QStringLiteral("crm");
    case Meeting: return QStringLiteral("meeting");
    case Design: return QStringLiteral("design");
    case Browser: return QStringLiteral("browser");
    case Forum: return QStringLiteral("forum");
    }
    // Only a value outside the enumerators reaches this line. It gets an empty QString, which no
    // real category returns.
    return {};
}

// Builds the entries on the first call. C++ initializes a function-local static exactly once, even
// when several threads call at the same time, and later calls return the same vector.
std::span<const AppEntry> appEntries()
{
    static const std::vector<AppEntry> entries = buildEntries();
    // The span views the static vector, so it stays valid for the rest of the program, and its
    // contents never change after the first call.
    return entries;
}

// Finds a row's caption by key. The hash is built once from appEntries, so every later lookup is a
// single hash probe instead of a walk over the whole table.
std::optional<QString> getCaptionLabel(const QString &key)
{
    // Initialized once, like the vector it reads. QHash::insert replaces an existing value, so if
    // two rows ever shared a key, the caption of the later row would be the one returned.
    static const QHash<QString, QString> captions = [] {
        QHash<QString, QString> map;
        for (const AppEntry &entry : appEntries())
            map.insert(entry.key, entry.caption);
        return map;
    }();
    // constFind keeps the lookup on the const interface, so the shared static hash is never
    // detached.
    const auto it = captions.constFind(key);
    // A key found in no row gives std::nullopt, which callers can tell apart from a row whose
    // caption is empty.
    if (it == captions.constEnd())
        return std::nullopt;
    return *it;
}

}  // namespace orvik::ui
