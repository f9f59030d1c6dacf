// Construction of the delegate: every field takes its initial value and the parts are connected (the state
// transfers register their branches at the router, and the branches other parts serve are routed to this
// delegate); nothing else happens.
#include "app/AttendanceAppDelegate.h"

namespace quorvel::app {

AttendanceAppDelegate::AttendanceAppDelegate() { BridgeServices::routeThrough(router_); }
AttendanceAppDelegate::~AttendanceAppDelegate() = default;

}  // namespace quorvel::app
