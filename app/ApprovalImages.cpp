#include "app/ApprovalImages.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIO.h"
#include "platform/FileOperations.h"
#include "platform/FileWrite.h"
#include "platform/ImageEncoding.h"
#include "platform/RasterImage.h"
#include "platform/StrictBase64.h"
#include "platform/WorkFolder.h"

namespace quorvel::app::ApprovalImages {

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeys[] = {"attendance", "stamp", "manager"};
constexpr std::string_view kPngHeader = "data:image/png;base64,";
constexpr std::string_view kJpegHeader = "data:image/jpeg;base64,";

nlohmann::json status(const std::string& mode, const std::string& key, const char* field, const std::string& value) {
  return {{"mode", mode}, {"key", key}, {field, value}};
}

}  // namespace

bool isKey(std::string_view key) {
  for (const char* known : kKeys) {
    if (key == known) return true;
  }
  return false;
}

std::optional<std::string> pngFromDataURL(std::string_view dataURL) {
  if (!dataURL.starts_with(kPngHeader) && !dataURL.starts_with(kJpegHeader)) return std::nullopt;
  // The header only admits the message: the bytes may be any format the image reader knows, and they are
  // never stored as sent.
  const auto bytes = platform::decodeStrictBase64(dataURL.substr(dataURL.find(',') + 1), kLargestPicture);
  if (!bytes || bytes->empty()) return std::nullopt;
  try {
    const auto image = platform::RasterImage::decode(*bytes, {kLargestSide, kLargestSide});
    std::string png = platform::encodePng(image);
    if (png.size() > kLargestStoredPng) return std::nullopt;
    return png;
  } catch (const platform::ImageError&) {
    return std::nullopt;
  }
}

std::string pngDataURL(std::string_view png) { return std::string(kPngHeader) + platform::encodeBase64(png); }

std::optional<nlohmann::json> handle(const nlohmann::json& body, const fs::path& folder,
                                     const std::string& activeDataset) {
  const auto dataset = body.find("dataset"), key = body.find("key");
  if (dataset == body.end() || !dataset->is_string() || *dataset != activeDataset) return std::nullopt;
  if (key == body.end() || !key->is_string() || !isKey(key->get<std::string>())) return std::nullopt;
  const std::string mode = *dataset, name = *key;
  const auto refused = [&] { return status(mode, name, "error", kRefused); };

  const fs::path file = folder / (name + ".png");
  try {
    platform::createDirectories(folder, 0700);
  } catch (const std::system_error&) {
    return refused();
  }
  platform::setPermissions(folder, 0700);

  const auto remove = body.find("remove");
  if (remove != body.end() && remove->is_boolean() && remove->get<bool>()) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && ::unlink(file.c_str()) != 0) return refused();
    return status(mode, name, "data", "");
  }
  const auto data = body.find("data");
  if (data == body.end() || !data->is_string()) return refused();
  const auto png = pngFromDataURL(data->get_ref<const std::string&>());
  if (!png) return refused();
  try {
    platform::writeFileAtomically(file, *png, 0600);
  } catch (const std::system_error&) {
    return refused();
  }
  platform::setPermissions(file, 0600);
  return status(mode, name, "data", pngDataURL(*png));
}

nlohmann::json storedImages(const fs::path& folder) {
  nlohmann::json images = nlohmann::json::object();
  for (const char* key : kKeys) {
    std::string bytes;
    try {
      bytes = platform::readFileUpTo(folder / (std::string(key) + ".png"), kLargestStoredPng + 1);
    } catch (const std::system_error&) {
      continue;  // no image for this key
    }
    if (bytes.size() > kLargestStoredPng) continue;
    images[key] = pngDataURL(bytes);
  }
  return images;
}

}  // namespace quorvel::app::ApprovalImages
