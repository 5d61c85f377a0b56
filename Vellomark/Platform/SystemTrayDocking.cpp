/*
 * Takes a non-null application XCB connection as proof that late docking works.
 */
#include "Platform/SystemTrayDocking.h"

#include "Platform/XcbSupport.h"

namespace vellomark {

bool trayIconDocksInLaterTrays()
{
    return applicationXcbConnection() != nullptr;
}

} // namespace vellomark
