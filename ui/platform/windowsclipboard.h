#pragma once

#include "outcome.h"

#include <QByteArrayView>

#include <qt_windows.h>

// The Windows clipboard's own pieces of platform_win.cpp, each taking the
// system call it depends on, so that a refusal that cannot be brought about
// at will can be shown to be handled.
namespace fusato::platform::windows {

using LockMemory = LPVOID(WINAPI *)(HGLOBAL);

// The bytes and a terminating NUL, which readers stop at, in movable global
// memory as the clipboard takes them. Null when the memory cannot be had or
// locked; nothing is left allocated then.
HGLOBAL globalBytes(QByteArrayView bytes, LockMemory lock = GlobalLock);

using RegisterFormat = UINT(WINAPI *)(LPCWSTR);

// Offers "text/rtf" to other programs, and reads it from them, under the
// name word processors look for, "Rich Text Format". Fails with the message
// to show when Windows refuses the name: letters would then paste without
// their RTF.
Outcome registerRichTextFormat(RegisterFormat registerFormat = RegisterClipboardFormatW);

} // namespace fusato::platform::windows
