/*
 * Produces a PDF file from cairo drawing, with its own buffered writer between cairo and the
 * descriptor. Drawing goes through the DrawingContext to the cairo surface, which passes the PDF
 * bytes to Writer::write(); they collect in the buffer and reach the file through flush() and
 * writeAll(). The Writer keeps the errno that cairo cannot carry, and nextPage() and finish() turn
 * it into an exception. finish() ends the drawing for good.
 */
#include "platform/PdfSurface.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "platform/GraphicsOwners.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace quorvel::platform {

// cairo hands the PDF over in pieces of a few dozen bytes (a one-page report in over a thousand of them), so
// they are gathered and written 64 KiB at a time. A failed write is kept and reported at the next check.
struct PdfSurface::Writer {
  static constexpr std::size_t kBufferSize = 64 * 1024;

  std::filesystem::path file;
  UniqueFd fd;
  int error = 0;  // the first errno of a failed write
  std::vector<unsigned char> buffer;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* writer = static_cast<Writer*>(closure);
    // After one failure nothing more is accepted, so the first errno is kept and no later bytes
    // land behind a gap.
    if (writer->error != 0) return CAIRO_STATUS_WRITE_ERROR;
    // With 65,500 bytes held, a piece of 40 would make 65,540, over the 65,536 limit, so the
    // buffer is emptied first and the piece starts the next block.
    if (writer->buffer.size() + length > kBufferSize && !writer->flush()) return CAIRO_STATUS_WRITE_ERROR;
    // A piece this large goes straight to the file. The buffer is empty by now, so the bytes stay
    // in order.
    if (length >= kBufferSize) return writer->writeAll(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    writer->buffer.insert(writer->buffer.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  }

  bool flush() {
    if (error != 0) return false;
    const bool written = writeAll(buffer.data(), buffer.size());
    buffer.clear();
    return written;
  }

  bool writeAll(const unsigned char* data, std::size_t length) {
    while (length > 0) {
      const ssize_t written = ::write(fd.get(), data, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        error = errno;
        return false;
      }
      // write() may take only part of the data; the loop goes on with the rest.
      data += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }
};

PdfSurface::PdfSurface(const std::filesystem::path& file, double width, double height)
    : writer_(std::make_unique<Writer>()) {
  writer_->file = file;
  writer_->buffer.reserve(Writer::kBufferSize);
  writer_->fd.reset(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!writer_->fd) throwLastSystemError("creating the PDF " + file.string());
  // cairo keeps the Writer's address and calls back through it until the surface is finished, so
  // the Writer must outlive the surface.
  surface_ = cairo_pdf_surface_create_for_stream(&Writer::write, writer_.get(), width, height);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    throw DrawingError(std::string("cairo: ") + cairo_status_to_string(cairo_surface_status(surface_)));
  }
  const CairoContextPtr cairo(cairo_create(surface_));
  context_ = std::make_unique<DrawingContext>(cairo.get(), height);
}

PdfSurface::~PdfSurface() {
  // Destroying the surface can make cairo write its remaining output through the Writer, so the
  // flush has to come after it.
  context_.reset();
  cairo_surface_destroy(surface_);
  if (!finished_) writer_->flush();  // an unfinished surface still leaves on disk what cairo wrote
}

DrawingContext& PdfSurface::context() {
  if (!context_) throw DrawingError("the PDF is finished");
  return *context_;
}

void PdfSurface::nextPage(double width, double height) {
  if (!context_) throw DrawingError("the PDF is finished");
  cairo_show_page(context_->native());
  // The new size must be set after the old page is shown and before anything is drawn on the next
  // one.
  cairo_pdf_surface_set_size(surface_, width, height);
  context_->setPageHeight(height);
  // Checked ahead of cairo's status, which would report the same failure without its errno.
  checkWrites();
  context_->checkStatus();
}

void PdfSurface::checkWrites() const {
  if (writer_->error != 0) throwSystemError("writing the PDF " + writer_->file.string(), writer_->error);
}

void PdfSurface::finish() {
  if (finished_) return;
  // Set before the steps that can throw, so a second call returns at once and the destructor does
  // not flush again.
  finished_ = true;
  context_.reset();
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  // Finishing the surface emits the end of the PDF into the buffer, so this flush must follow it.
  writer_->flush();
  if (writer_->error != 0) throwSystemError("writing the PDF " + writer_->file.string(), writer_->error);
  if (status != CAIRO_STATUS_SUCCESS) throw DrawingError(std::string("cairo: ") + cairo_status_to_string(status));
  // EINVAL means the target does not support syncing, as with some special files, and is not
  // treated as a failure.
  if (::fsync(writer_->fd.get()) != 0 && errno != EINVAL)
    throwLastSystemError("writing the PDF " + writer_->file.string());
  // Ownership is given up first so that the descriptor is not closed twice.
  if (::close(writer_->fd.release()) != 0) throwLastSystemError("closing the PDF " + writer_->file.string());
}

}  // namespace quorvel::platform
