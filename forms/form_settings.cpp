/*
 * Holds the constant settings a form hands to runUpdateForm, which keeps only a reference to them;
 * the form's window table takes its label, title and button captions from the same object.
 */
#include "forms/form_settings.h"

#include "data/file_list.h"

namespace forms {

const FormSettings kUpdateNamesSettings{
    "UPDATE_NAMES", "UPDATE_NAMES$FORMWINDOW", QStringLiteral("Add or Change Record"),
    {&data::zorb}, std::nullopt, QStringLiteral("OK"), QStringLiteral("Cancel")};

const FormSettings kUpdateTmSettings{
    "UPDATE_TM", "UPDATE_TM$FORMWINDOW", QStringLiteral("Set Appointment"),
    {&data::ASSOC}, std::nullopt, QStringLiteral("OK"), QStringLiteral("Cancel")};

// RELATIONS has to stay first, since file() returns the front entry; Specials_Days is entered as
// well because the special-day lookup reads it by key.
const FormSettings kUpdateRelSettings{
    "UPDATE_REL", "UPDATE_REL$FORMWINDOW", QStringLiteral("Update Records..."),
    {&data::RELATIONS, &data::Specials_Days}, std::nullopt, QStringLiteral("OK"), QStringLiteral("Cancel")};

// Its keys allow duplicates: an add fails on a duplicate of none of them.
const FormSettings kSdaySettings{
    "SDAY", "SDAY$FORMWINDOW", QStringLiteral("Update Records..."),
    {&data::Specials_Days}, std::nullopt, QStringLiteral("OK"), QStringLiteral("Cancel")};

// When an add fails with error 40, this key is tested for a duplicate; if there is one, warning 24
// shows the name given here.
const FormSettings kBugsUpdateSettings{
    "BUGS_UPDATE", "BUGS_UPDATE$FORMWINDOW", QStringLiteral("Update Records..."),
    {&data::bug_report}, UniqueKeyCheck{data::BUG_KEY_AUTHORAZATION_NO, "BUG:Key_Authorazation_NO"},
    QStringLiteral("SAVE"), QStringLiteral("Cancel")};

}  // namespace forms
