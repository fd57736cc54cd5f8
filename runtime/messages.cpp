// The one message box of the program's reports.
#include "runtime/messages.h"

#include "runtime/string.h"
#include "runtime/wide_text.h"

const char StartupCaption[] = "Kovarin Self-Extracting       ";
const char BrowserCaption[] = "Kovarin Browser";
bool Unattended;

int ShowMessage(const char* text, const char* name, UINT icon, const char* caption) {
    if (Unattended) return IDOK;
    String message(text);
    message += name;
    return MessageBoxW(nullptr, WideText(message), WideText(caption), MB_OK | icon);
}
