#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::platform::gui {

// For the start timeline (platform/StartTimeline.h): waits for the page's next frame to be drawn, then marks
// that moment ("page-ready") and the page's own times from its performance timeline (response end, script,
// DOMContentLoaded, first paint and first contentful paint, load event), placed on the monotonic clock.
// Does nothing when the timeline is off.
void markPageTimesWhenDrawn(WebKitWebView* view);

}  // namespace quorvel::platform::gui
