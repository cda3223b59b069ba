#pragma once

#include <QString>

namespace fusato {

// How an operation went: true when it succeeded, else false with the message
// to show the user, as it is.
struct Outcome
{
    QString errorMessage;

    explicit operator bool() const { return errorMessage.isEmpty(); }
};

} // namespace fusato
