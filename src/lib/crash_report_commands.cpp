#include "src/lib/crash_report_commands.h"

#include "src/lib/command_dispatcher.h"
#include "src/lib/crash_capture.h"
#include "src/lib/crash_report_reader.h"

#include <QJsonArray>

namespace orvik::native {

void register_crash_report_commands(CommandDispatcher &dispatcher)
{
    // Reading and symbolising reads every report and the modules' ELF files:
    // on the blocking pool, never on the main thread.
    dispatcher.register_command(
        "orvik_crash_reports_pending",
        [](const CommandArgs &) -> bridge::Result {
            auto dir = crash_report_dir();
            if (!dir)
                return std::unexpected(dir.error());
            auto reports = pending_crash_reports(*dir);
            if (!reports)
                return std::unexpected(reports.error());
            QJsonArray answer;
            for (const CrashReport &report : *reports)
                answer.append(to_json(report));
            return answer;
        },
        Placement::BlockingPool);
    dispatcher.register_command("orvik_crash_report_discard", [](const CommandArgs &args) -> bridge::Result {
        // The id is checked before anything else: outside input never
        // chooses a path.
        if (auto checked = check_crash_report_id(args.string("id")); !checked)
            return std::unexpected(checked.error());
        auto dir = crash_report_dir();
        if (!dir)
            return std::unexpected(dir.error());
        if (auto discarded = discard_crash_report(*dir, args.string("id")); !discarded)
            return std::unexpected(discarded.error());
        return QJsonValue(QJsonValue::Null);
    });
}

}  // namespace orvik::native
