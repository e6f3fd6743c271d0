// A tools-menu slot of the settings store as one entry: read with the
// thirteen getters, written with the thirteen setters. The tools editor,
// the tools file's import and the tool runner share these.
#pragma once

#include "CQxToolsFile.h"

class CQxSettings;

CQxToolsFile::Entry ReadToolEntry(const CQxSettings& s, int slot);
// Every setter runs, in the stored order, even after one failed: the
// number of values that could not be stored.
int WriteToolEntry(CQxSettings& s, int slot, const CQxToolsFile::Entry& e);
