/*
 * Passes on to the indicator only the values whose change bits are set, then clears the bits so
 * nothing is reported twice.
 */
#include "ClientProgressReport.h"

#include "ClientUser.h"

void ClientProgressReport::DoReport(int /*forced*/)
{
    if (changes & (kDescriptionSet | kUnitsSet)) progress->Description(description, units);
    if (changes & kTotalSet) progress->Total(long(total));
    if (changes & kPositionChanged) progress->Update(long(position));
    changes = 0;
}

void ClientProgressReport::Finish(int failed)
{
    progress->Done(failed ? CPP_FAILED : CPP_DONE);
}
