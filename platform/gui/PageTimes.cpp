/*
 * Measures when a page was drawn and adds its times to the start timeline. The probe script waits
 * for an animation frame and then a zero timeout, and resolves to JSON text; onPageTimes later
 * parses that on the main loop and converts each time to the timeline's clock.
 */
#include "platform/gui/PageTimes.h"

#include <webkit/webkit.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "platform/StartTimeline.h"

namespace quorvel::platform::gui {

namespace {

// Runs in the page's world after the scripts queued before it, so the frame it waits for shows what they did.
constexpr const char* kPageTimesProbe = R"(return await new Promise(function (resolve) {
  requestAnimationFrame(function () { setTimeout(function () {
    var marks = { 'page-ready': performance.now() };
    var navigation = performance.getEntriesByType('navigation')[0];
    if (navigation) {
      marks['page-response-end'] = navigation.responseEnd;
      marks['page-script'] = navigation.domInteractive;
      marks['page-dom-content-loaded'] = navigation.domContentLoadedEventStart;
      marks['page-load-event'] = navigation.loadEventEnd;
    }
    performance.getEntriesByType('paint').forEach(function (entry) { marks['page-' + entry.name] = entry.startTime; });
    resolve(JSON.stringify({ origin: performance.timeOrigin, marks: marks }));
  }, 0); });
});)";

void onPageTimes(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  // The script failed or was cancelled; the timeline simply gets no page marks.
  if (value == nullptr) return;
  char* text = jsc_value_to_string(value);
  g_object_unref(value);
  // With exceptions off, bad text gives a discarded value, which is not an object and so ends at
  // the next check.
  const auto times = nlohmann::json::parse(text != nullptr ? text : "", nullptr, /*allow_exceptions=*/false);
  g_free(text);
  if (!times.is_object() || !times["origin"].is_number() || !times["marks"].is_object()) return;
  // The page's times are milliseconds after its time origin, itself milliseconds of the wall clock.
  const double origin = times["origin"].get<double>();
  // Read once for the whole set, so the marks keep their exact distances from each other.
  const std::int64_t lead = wallClockLeadNanoseconds();
  for (const auto& [name, at] : times["marks"].items()) {
    // The browser reports 0 for a navigation step that has not happened yet, so such marks are
    // dropped. With origin 1000000 and a time of 250, the sum 1000250 ms becomes 1000250000000 ns,
    // less the lead.
    if (at.is_number() && at.get<double>() > 0)
      markStartAt(name, static_cast<std::int64_t>((origin + at.get<double>()) * 1e6) - lead);
  }
}

}  // namespace

void markPageTimesWhenDrawn(WebKitWebView* view) {
  if (!startTimelineEnabled()) return;
  webkit_web_view_call_async_javascript_function(view, kPageTimesProbe, -1, nullptr, nullptr, nullptr, nullptr,
                                                 onPageTimes, nullptr);
}

}  // namespace quorvel::platform::gui
