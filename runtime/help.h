// Help: the help file named at start-up and the program's own help viewer,
// which shows the file's contents page, searches it, and explains itself.
#pragma once

#include <QString>
#include <string>

namespace runtime {

void setHelpFile(const std::string& name);
std::string helpFile();

// Where the help file is found: the working directory first, then beside the
// installed program (../share/zorbindex/) and beside the executable (the build
// tree). Empty when it is nowhere.
QString locateHelpFile();

enum class HelpPage { kContents, kSearch, kHowToUseHelp };

// Shows the viewer (one for the whole program) on the page.
void showHelp(HelpPage page);

}  // namespace runtime
