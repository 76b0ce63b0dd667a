// The report engine both reports run on: it scans the report's file in
// record order in timer slices of at most 1000 records, shows the progress
// with a Cancel button, renders every record into the report's detail band,
// shows the finished pages in the print preview and prints them when the
// user asks for it there. The response (CallResponse) is 1 when the whole
// file was processed, else 2.
#pragma once

#include <QString>
#include <string>

#include <qcoro/qcorotask.h>

#include "data/data_file.h"
#include "runtime/report_structure.h"

namespace reports {

struct ReportSettings {
  data::DataFile* file;
  const runtime::ReportDefinition& (*report)();
  std::string progressLabel;  // PROCEDURE$PROGRESSWINDOW
  QString documentName;       // the print job's name
  bool printsMemos = false;   // otherwise the scan leaves the memos unread
  int timerInterval = 1;      // milliseconds between slices
};

inline constexpr int kRecordsPerCycle = 1000;

QCoro::Task<void> runReport(ReportSettings settings);

}  // namespace reports
