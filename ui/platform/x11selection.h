#pragma once

#include <xcb/xcb.h>

// The X11 questions that Fusato and its clipboard keeper both ask the server.
namespace fusato::x11 {

// The atom of a name; XCB_NONE when the server cannot answer, or when
// onlyIfExists and no client has named it yet.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false);

// The window that owns a selection, XCB_NONE when none does.
xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection);

// The owner of the CLIPBOARD selection.
xcb_window_t clipboardOwner(xcb_connection_t *connection);

} // namespace fusato::x11
