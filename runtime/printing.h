// Sending a report's pages to the printer chosen in the printer set-up (the
// system's default printer until one is chosen). With no printer on the
// system and none chosen, the user is told so and may save the pages as a
// PDF file instead. Pages are printed a few at a time between turns of the
// event loop, so that other threads' windows stay live while a long report
// prints.
#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace runtime {

class PageQueue;

// True when the pages went to a printer or a file.
QCoro::Task<bool> printPages(const PageQueue& pages, QString documentName);

}  // namespace runtime
