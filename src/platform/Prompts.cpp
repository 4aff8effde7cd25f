/*
 * Keeps the prompts of this run in one file-level pointer, and serves a QtPrompts built on first
 * use for as long as installPrompts has named none. firstAnswer maps each button set to the answer
 * of its first button.
 */
#include "platform/Prompts.h"

#include "platform/QtPrompts.h"

namespace quarzo {

namespace {
Prompts* g_installed = nullptr;
}

Answer firstAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            return Answer::Ok;
        case MessageButtons::AbortRetryIgnore:
            return Answer::Abort;
        case MessageButtons::YesNoCancel:
        case MessageButtons::YesNo:
            return Answer::Yes;
        case MessageButtons::RetryCancel:
            return Answer::Retry;
    }
    return Answer::Ok;
}

Prompts& prompts() {
    // Installing nullptr brings the fallback back.
    if (!g_installed) {
        static QtPrompts fallback;
        return fallback;
    }
    return *g_installed;
}

void installPrompts(Prompts* prompts) {
    g_installed = prompts;
}

}  // namespace quarzo
