/*
 * Keeps one process-wide id; relaxed ordering keeps the value whole but orders no other memory.
 */
#include "GlobalCharSet.h"

#include <atomic>

namespace
{
std::atomic<int> globalCharSet{0};
}

int GlobalCharSet::Get()
{
    return globalCharSet.load(std::memory_order_relaxed);
}

void GlobalCharSet::Set(int charSet)
{
    globalCharSet.store(charSet, std::memory_order_relaxed);
}
