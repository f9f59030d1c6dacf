#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// The three approval images of a report's signature block, stored as PNG files "<key>.png" in the
// folder "Approvals"; the renderer draws whatever is stored there into every later PDF.
namespace ApprovalImages {

constexpr std::size_t kLargestPicture = 2'000'000;  // decoded bytes of an incoming picture
constexpr int kLargestSide = 4'096;                 // pixels, width and height each
// One bound for what is stored and what is sent back to the page, so that every image the page was told
// is stored also comes back after the next load.
constexpr std::size_t kLargestStoredPng = 4'000'000;  // bytes
constexpr const char* kRefused = "تعذر حفظ صورة الاعتماد. يمكن استخدام PNG أو JPG واضحة لا تتجاوز 2 ميغابايت.";

bool isKey(std::string_view key);

// The picture of a data URL "data:image/png;base64," or "data:image/jpeg;base64," (exactly so) re-encoded
// as a PNG file: strict base64 of 1 to 2,000,000 bytes, an image of at most 4,096 x 4,096 pixels (refused
// from its header, before its pixels are decoded), a PNG of at most 4,000,000 bytes. Nothing on refusal.
std::optional<std::string> pngFromDataURL(std::string_view dataURL);

// "data:image/png;base64," + the bytes in base64.
std::string pngDataURL(std::string_view png);

// Handles an "approvalAsset" body against the folder: stores or removes the key's picture and returns the
// "receiveApprovalStatus" payload, or nothing (no reply, the folder untouched) when "dataset" is not
// `activeDataset` or "key" is not one of the three keys. The folder is made 0700, a stored file 0600; a
// refused picture leaves the stored one as it was.
std::optional<nlohmann::json> handle(const nlohmann::json& body, const std::filesystem::path& folder,
                                     const std::string& activeDataset);

// {key: PNG data URL} of every stored picture within the bound; unreadable files are left out.
nlohmann::json storedImages(const std::filesystem::path& folder);

}  // namespace ApprovalImages
}  // namespace quorvel::app
