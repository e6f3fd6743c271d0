// Form definitions and forms of the kinds the server hands out, shared
// by the definition and form-text tests.
#pragma once

#include <cstring>

namespace SpecForms
{
// A definition and a form that belong together. The round-trip test reads each form under its own
// definition with validation on, so the form has to fill every field marked rq and may use only
// tags the definition has. All three members point to string literals, so nothing needs freeing.
struct Kind
{
    // Looked up with its exact case, and the first match wins, so names should be unique. It also
    // labels failure messages.
    const char* name;
    // Items end with ; and a field with ;; so "Owner;code:604;len:32;;" is one field. The pieces
    // are joined by the compiler: SubmitOptions runs over two of them, and its first ends with a
    // single ; because val still follows.
    const char* definition;
    // The forms vary on purpose-relevant points that reading must even out: comments after values,
    // blanks around an owner, fields with no empty line between them, and a choice in mixed case.
    const char* form;
};

// Tests rely on this content, so change it together with them. The label form is taken by its
// index 1, and the lookup test expects codes 313 and 311 for SubmitOptions and View. Codes need
// not follow positions: in change, Type has 211 and stands before Description with 206. Email in
// user gives fmt before rq, so formatting has items to put in order. Being inline, the table is
// one object shared by the test files that include it.
inline const Kind kKinds[] = {
    {"client",
     "Client;code:301;rq;ro;len:32;;"
     "Update;code:302;type:date;ro;fmt:L;len:20;;"
     "Access;code:303;type:date;ro;fmt:L;len:20;;"
     "Owner;code:304;fmt:R;len:32;;"
     "Host;code:305;fmt:R;len:32;;"
     "Description;code:306;type:text;len:128;;"
     "Root;code:307;type:line;rq;len:64;;"
     "AltRoots;code:308;type:llist;len:64;;"
     "Options;code:309;type:word;words:6;rq;len:64;;"
     "SubmitOptions;code:313;type:select;fmt:L;len:25;"
     "val:submitunchanged/submitunchanged+reopen/revertunchanged/leaveunchanged;;"
     "LineEnd;code:310;type:select;fmt:L;len:12;pre:local;val:local/unix/mac/win/share;;"
     "View;code:311;type:wlist;words:2;len:64;;",
     "# A client workspace.\n"
     "Client:\tws-ana\n"
     "\n"
     "Update:\t2024/03/01 10:11:12\n"
     "\n"
     "Owner:\tana\n"
     "\n"
     "Host:\tana-laptop\t# where it lives\n"
     "\n"
     "Description:\n"
     "\tAna's workspace for the release branch.\n"
     "\t\n"
     "\t  Indented: keeps its # and blanks.\n"
     "\n"
     "Root:\tC:\\work\\ana\n"
     "\n"
     "AltRoots:\n"
     "\tD:\\work\\ana\n"
     "\t/home/ana/work\n"
     "\n"
     "Options:\tnoallwrite noclobber nocompress unlocked nomodtime normdir\n"
     "\n"
     "SubmitOptions:\tSubmitUnchanged+Reopen\n"
     "\n"
     "LineEnd:\tlocal\n"
     "\n"
     "View:\n"
     "\t//depot/main/... //ws-ana/main/...\n"
     "\t\"//depot/my docs/...\" \"//ws-ana/my docs/...\"\n"
     "\t-//depot/main/tmp/... //ws-ana/main/tmp/...\n"},
    {"label",
     "Label;code:601;rq;ro;len:32;;"
     "Update;code:602;type:date;ro;fmt:L;len:20;;"
     "Access;code:603;type:date;ro;fmt:L;len:20;;"
     "Owner;code:604;len:32;;"
     "Description;code:605;type:text;len:128;;"
     "Options;code:606;type:select;len:10;val:unlocked/locked;;"
     "Revision;code:608;opt:default;len:32;;"
     "View;code:607;type:wlist;len:64;;",
     "Label:\trel-1.0\n"
     "Owner:\tana\n"
     "Description:\n"
     "\tRelease 1.0.\n"
     "Options:\tlocked\n"
     "View:\n"
     "\t//depot/main/...\n"},
    {"branch",
     "Branch;code:701;rq;ro;len:32;;"
     "Update;code:702;type:date;ro;fmt:L;len:20;;"
     "Access;code:703;type:date;ro;fmt:L;len:20;;"
     "Owner;code:704;len:32;;"
     "Description;code:705;type:text;len:128;;"
     "Options;code:706;type:select;len:10;val:unlocked/locked;;"
     "View;code:707;type:wlist;words:2;len:64;;",
     "Branch:\trel-1.0\n\n"
     "Owner:   ana   \n\n"
     "Description:\n"
     "\tCreated by ana.\n\n"
     "Options:\tunlocked\n\n"
     "View:\n"
     "\t//depot/main/... //depot/rel-1.0/...\n"
     "\t-//depot/main/junk/... //depot/rel-1.0/junk/...\n"},
    {"job",
     "Job;code:101;rq;len:32;;"
     "Status;code:102;type:select;rq;len:10;pre:open;val:open/suspended/closed;;"
     "User;code:103;rq;len:32;pre:$user;;"
     "Date;code:104;type:date;ro;len:20;pre:$now;;"
     "Description;code:105;type:text;rq;pre:$blank;;",
     "Job:\tjob000123\n\n"
     "Status:\topen\n\n"
     "User:\tana\n\n"
     "Date:\t2024/03/02 09:00:00\n\n"
     "Description:\n"
     "\tCrash when a view line holds a \"quoted: path #1\".\n"
     "\n"
     "\tSteps below.\n"},
    {"change",
     "Change;code:201;rq;ro;fmt:L;seq:1;len:10;;"
     "Date;code:202;type:date;ro;fmt:R;seq:3;len:20;;"
     "Client;code:203;ro;fmt:L;seq:2;len:32;;"
     "User;code:204;ro;fmt:L;seq:4;len:32;;"
     "Status;code:205;ro;fmt:R;seq:5;len:10;;"
     "Type;code:211;type:select;fmt:L;seq:6;len:10;val:public/restricted;;"
     "Description;code:206;type:text;rq;seq:7;;"
     "Jobs;code:207;type:wlist;words:2;len:32;;"
     "Files;code:210;type:llist;len:64;;",
     "# A pending change.\n"
     "Change:\tnew\n\n"
     "Client:\tws-ana\n\n"
     "User:\tana\n\n"
     "Status:\tnew\n\n"
     "Type:\tpublic\n\n"
     "Description:\n"
     "\tFix the quoting of paths.\n\n"
     "Jobs:\n"
     "\tjob000123 open\t# fixed here\n\n"
     "Files:\n"
     "\t//depot/main/src/a.cpp\t# edit\n"
     "\t//depot/main/src/b.cpp\t# add\n"},
    {"user",
     "User;code:651;rq;ro;seq:1;len:32;;"
     "Type;code:659;ro;fmt:R;len:10;;"
     "Email;code:652;fmt:R;rq;seq:3;len:32;;"
     "Update;code:653;fmt:L;type:date;ro;seq:2;len:20;;"
     "Access;code:654;fmt:L;type:date;ro;len:20;;"
     "FullName;code:655;fmt:R;type:line;rq;len:32;;"
     "JobView;code:656;type:line;len:64;;"
     "Password;code:657;len:32;;"
     "Reviews;code:658;type:wlist;len:64;;",
     "User:\tana\n\n"
     "Email:\tana@example.com\n\n"
     "FullName:\tAna Example\n\n"
     "JobView:\tstatus=open user=ana\n\n"
     "Reviews:\n"
     "\t//depot/main/...\n"
     "\t//depot/rel-1.0/...\n"},
};

// Returns the literal held in the table, which stays valid for the whole run and is not the
// caller's to free.
inline const char* Definition(const char* name)
{
    for (const Kind& k : kKinds)
        if (!std::strcmp(k.name, name)) return k.definition;
    // An unknown name gives null. The tests pass the result straight to a SpecDef, so a new call
    // needs a name that is in the table.
    return nullptr;
}
} // namespace SpecForms
