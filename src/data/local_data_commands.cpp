/*
 * Registers each local-data command family on one dispatcher, with meeting capture bound to the
 * process-wide machine.
 */
#include "src/data/local_data_commands.h"

#include "src/data/meeting_capture.h"
#include "src/data/speaker_memory_backup.h"
#include "src/data/style_corpus.h"

namespace orvik::native {

void register_local_data_commands(CommandDispatcher &dispatcher)
{
    register_meeting_capture_commands(dispatcher, process_meeting_capture());
    register_speaker_memory_commands(dispatcher);
    register_style_corpus_commands(dispatcher);
}

}  // namespace orvik::native
