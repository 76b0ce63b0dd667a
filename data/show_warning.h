// ShowWarning: every file problem and every confirmation of an update is
// shown through this one function, by warning number, so the whole program
// speaks with one wording. The warnings about unusable files end the program
// (a "Halt" box, then the process ends) instead of returning.
#pragma once

#include <string>

#include <qcoro/qcorotask.h>

namespace data {

// Shows warning `number` with up to four texts and returns the button
// pressed (1 OK, 2 Yes, 4 No, 64 Cancel). The error text is taken from the
// current file error on entry. A number the program does not raise shows
// nothing and returns 0. Warnings 1, 3, 4, 5 and 2 answered No halt; they
// return only where the halt's exit has been replaced (tests).
QCoro::Task<int> ShowWarning(int number, std::string text1 = {}, std::string text2 = {}, std::string text3 = {},
                             std::string text4 = {});

}  // namespace data
