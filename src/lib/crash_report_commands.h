#pragma once
// orvik_crash_reports_pending and orvik_crash_report_discard: the crash
// reports of earlier runs, for the user interface to send (with the user's
// consent) or drop.

namespace orvik::native {

class CommandDispatcher;

void register_crash_report_commands(CommandDispatcher &dispatcher);

}  // namespace orvik::native
