#pragma once

#include <QStringList>

#include <cstdio>

namespace orvik::native {
class NativeLayer;
}

namespace orvik::cli {

// dictate --file AUDIO [--streaming] [--mode MODE] [--backend URL] [--token-file FILE | --token TOKEN]:
// runs one dictation of a recording as if it were spoken and prints the
// delivered text. Needs a running event loop's application object.
int dictateCommand(const QStringList &arguments, native::NativeLayer &layer, std::FILE *out, std::FILE *err);

// Whether the arguments ask for help rather than a dictation.
bool dictateWantsHelp(const QStringList &arguments);
int printDictateUsage(std::FILE *out);

}  // namespace orvik::cli
