/*
 * Escapes captions for Qt: "R&D" becomes "R&&D", drawn as "R&D".
 */
#include "platform/ui/Mnemonic.h"

namespace platform {

QString WithoutMnemonic(QString text) {
    return text.replace('&', "&&");
}

} // namespace platform
