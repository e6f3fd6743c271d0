/*
 * Deletes the owned progress indicator when its handle is destroyed.
 */
#include "ProgressHandle.h"

#include "ClientUser.h"

ProgressHandle::~ProgressHandle()
{
    delete progress;
}
