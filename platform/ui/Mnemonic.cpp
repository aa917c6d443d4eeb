#include "platform/ui/Mnemonic.h"

QString WithoutMnemonic(QString text) {
    return text.replace('&', "&&");
}
