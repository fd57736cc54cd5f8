// The one message box of the program's reports.
#include "runtime/messages.h"

#include "runtime/string.h"
#include "runtime/wide_text.h"

const char StartupCaption[] = "Kovarin Self-Extracting       ";
const char DefaultBrowserCaption[] = "Kovarin Browser";
const char* BrowserCaption;
bool Unattended;

namespace {

int ShowBox(const char* text, const char* name, UINT icon, const char* caption) {
    if (Unattended) return IDOK;
    String message(text);
    message += name;
    return MessageBoxW(nullptr, WideText(message), WideText(caption), MB_OK | icon);
}

}  // namespace

// Two entries rather than a caption argument: the many call sites pass
// three arguments in registers and push nothing.
int ShowMessage(const char* text, const char* name, UINT icon) { return ShowBox(text, name, icon, BrowserCaption); }

void ShowStartupMessage(const char* text, const char* name) { ShowBox(text, name, MB_ICONHAND, StartupCaption); }
