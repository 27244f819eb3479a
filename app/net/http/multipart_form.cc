/*
 * Collects the parts of a form in call order, each moved into one vector. A file from disk passes
 * the size check and the read first and then goes through addFile, so a reported failure adds no
 * part.
 */
#include "net/http/multipart_form.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace moravin {

void MultipartForm::addField(std::string name, std::string value) {
  parts_.push_back(Part{std::move(name), std::move(value), {}, {}});
}

void MultipartForm::addFile(std::string name, std::string filename, std::string bytes, std::string contentType) {
  // An empty file name would turn the part into a text field; keep it a file.
  if (filename.empty()) filename = "file";
  parts_.push_back(Part{std::move(name), std::move(bytes), std::move(filename), std::move(contentType)});
}

bool MultipartForm::addFileFromPath(std::string name, const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read " + path.filename().string() + ": " + ec.message();
    return false;
  }
  // Checked before reading, so an oversized file is not loaded into memory; exactly 20 MiB still
  // passes.
  if (size > kMaxFileBytes) {
    error = path.filename().string() + " is too large to upload";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened yields no bytes; this check reports it instead of adding an empty
  // part.
  if (!in.good() && !in.eof()) {
    error = "cannot read " + path.filename().string();
    return false;
  }
  addFile(std::move(name), path.filename().string(), std::move(bytes));
  return true;
}

}  // namespace moravin
