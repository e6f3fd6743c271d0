/*
 * Holds the one installed sheet factory and builds sheets through it, giving null while none is
 * installed.
 */
#include "CQxSpecSheetApi.h"

#include <mutex>

namespace
{
std::mutex g_FactoryLock;
CQxSpecSheetFactory g_Factory;
} // namespace

void SetSpecSheetFactory(CQxSpecSheetFactory factory)
{
    std::lock_guard<std::mutex> hold(g_FactoryLock);
    g_Factory = std::move(factory);
}

CQxSpecSheetApi* CreateSpecSheet(guiplatform::TargetId parent)
{
    CQxSpecSheetFactory factory;
    {
        // Copies under the lock and calls after releasing it, so a factory may itself install
        // another without deadlock.
        std::lock_guard<std::mutex> hold(g_FactoryLock);
        factory = g_Factory;
    }
    return factory ? factory(parent) : nullptr;
}
