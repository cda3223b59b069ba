#include "x11selection.h"

#include <cstdlib>
#include <cstring>

namespace fusato::x11 {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    std::free(reply);
    return owner;
}

xcb_window_t clipboardOwner(xcb_connection_t *connection)
{
    const xcb_atom_t clipboard = internAtom(connection, "CLIPBOARD");
    return clipboard != XCB_NONE ? selectionOwner(connection, clipboard) : xcb_window_t(XCB_NONE);
}

} // namespace fusato::x11
