/*
 * Deletes the collected temporary files and empties the list, so that a second call finds nothing
 * to do.
 */
#include "CQxDiffCleanup.h"

#include <sys/stat.h>
#include <unistd.h>

void CQxDiffCleanup::RemoveFiles()
{
    for (const std::string& file : m_Files)
    {
        chmod(file.c_str(), S_IRUSR | S_IWUSR);
        unlink(file.c_str());
    }
    m_Files.clear();
}
