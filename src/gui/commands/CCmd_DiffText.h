// The diff commands' own view of a pair when no diff program is
// installed: the support library's unified diff of the two files, with
// the user's white-space setting ("WhtSpFlag") and tabs laid out at the
// user's tab width ("TabWidth"), shown in the program's text window.
// Made on the command's worker, never on the window thread.
#pragma once

#include <functional>
#include <string>

#include "FileSys.h"

struct DiffTextSide
{
    std::string path; // the file as it is on disk
    FileSysType type = FileSysType(1);
    int charset = 0;    // the content character set of a Unicode file
    std::wstring title; // the name in the diff's header line
};

// "--- left", "+++ right" and the hunks; empty when the files compare
// equal under the white-space setting. False with the reason in error
// when a file could not be read.
bool MakeUnifiedDiffText(const DiffTextSide& left, const DiffTextSide& right, int whiteSpace,
                         int tabWidth, std::wstring& text, std::wstring& error);

// Makes the text with the stored settings and hands it to the text
// window (CommandShowText); identical files and failures become status
// lines instead. Nothing is shown once cancelled() answers true.
void ShowDiffAsText(const DiffTextSide& left, const DiffTextSide& right,
                    const std::function<bool()>& cancelled);
