/*
 * Wraps a connection's stream so that bytes read from it are charged to a ClientAllowance, while
 * its output passes through untouched. Both read paths, blocking and pollable, go to the base
 * input first and then through counts, which turns an overdrawn allowance into a read error. Until
 * arm is called the allowance lets everything pass, so the wrapper can be in place from the start
 * of a connection. The stream and its creator share one allowance, which is how arming it later
 * reaches reads already routed here.
 */
#include "service/client_allowance.h"

#include <algorithm>
#include <new>

namespace moravin::service {
namespace {

// A GFilterInputStream that counts what it reads, pollable as libsoup needs its input.
struct CountedInput {
  GFilterInputStream parent;
  // Held by pointer because GObject allocates the instance as zeroed memory and runs no C++
  // constructors or destructors on it.
  std::shared_ptr<ClientAllowance>* allowance;  // own
};
struct CountedInputClass {
  GFilterInputStreamClass parent;
};

GType countedInputType();
void countedInputPollableInit(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(CountedInput, counted_input, G_TYPE_FILTER_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, countedInputPollableInit))

GType countedInputType() { return counted_input_get_type(); }

CountedInput* counted(gpointer stream) { return reinterpret_cast<CountedInput*>(stream); }

GInputStream* baseOf(gpointer stream) { return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream)); }

// The read's result, or a failure once the client sent more than it may.
gssize counts(gpointer stream, gssize read, GError** error) {
  // End of stream (0) and a failed read (-1) pass through with the base's own error and cost
  // nothing. Bytes over the allowance are already in the buffer, but returning -1 keeps the reader
  // from using them.
  if (read > 0 && !(*counted(stream)->allowance)->take(static_cast<std::size_t>(read))) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE, "the client sent more than a socket may");
    return -1;
  }
  return read;
}

gssize countedRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  const gssize read = g_input_stream_read(baseOf(stream), buffer, count, cancellable, error);
  return counts(stream, read, error);
}

gboolean countedCanPoll(GPollableInputStream* stream) {
  GInputStream* base = baseOf(stream);
  return G_IS_POLLABLE_INPUT_STREAM(base) && g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(base));
}

gboolean countedIsReadable(GPollableInputStream* stream) {
  return g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(baseOf(stream)));
}

GSource* countedCreateSource(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* base = g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(baseOf(stream)), cancellable);
  // Wrapping the base's source makes the callback receive the counted stream rather than the base.
  // The new source holds its own reference to the base's, so ours is dropped next.
  GSource* source = g_pollable_source_new_full(stream, base, cancellable);
  g_source_unref(base);
  return source;
}

gssize countedReadNonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError** error) {
  const gssize read =
      g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(baseOf(stream)), buffer, count, nullptr, error);
  return counts(stream, read, error);
}

void countedInputPollableInit(GPollableInputStreamInterface* iface) {
  iface->can_poll = countedCanPoll;
  iface->is_readable = countedIsReadable;
  iface->create_source = countedCreateSource;
  iface->read_nonblocking = countedReadNonblocking;
}

void counted_input_init(CountedInput* self) { self->allowance = nullptr; }

void countedFinalize(GObject* object) {
  // Drops only this stream's share of the allowance; the null left by counted_input_init is fine
  // to delete.
  delete counted(object)->allowance;
  G_OBJECT_CLASS(counted_input_parent_class)->finalize(object);
}

void counted_input_class_init(CountedInputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = countedFinalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = countedRead;
}

}  // namespace

GIOStream* ClientAllowance::counted(GIOStream* base, std::shared_ptr<ClientAllowance> allowance) {
  // The base stream's own input is not closed with this one: the base stream closes it.
  auto* input = static_cast<CountedInput*>(g_object_new(countedInputType(), "base-stream",
                                                        g_io_stream_get_input_stream(base), "close-base-stream", FALSE,
                                                        nullptr));
  input->allowance = new std::shared_ptr<ClientAllowance>(std::move(allowance));
  GIOStream* stream = g_simple_io_stream_new(G_INPUT_STREAM(input), g_io_stream_get_output_stream(base));
  // The new stream holds its own reference to the input, so it becomes the sole owner.
  g_object_unref(input);
  // The base stream (and with it the socket) lives as long as the counted one.
  g_object_set_data_full(G_OBJECT(stream), "moravin-base", g_object_ref(base), g_object_unref);
  return stream;
}

void ClientAllowance::arm() {
  armed_ = true;
  // Refill time starts here. Nothing was charged before arming, so the first arm begins with the
  // full kBytes.
  lastRefill_ = g_get_monotonic_time();
}

bool ClientAllowance::take(std::size_t bytes) {
  if (!armed_) return true;
  const gint64 now = g_get_monotonic_time();
  // Two seconds after the last call 2,000,000 * 1024 / 1e6 = 2048 bytes come back, never above
  // kBytes. A double keeps the fractions that closely spaced reads earn.
  left_ = std::min<double>(kBytes, left_ + static_cast<double>(now - lastRefill_) * kRefillPerSecond / 1e6);
  lastRefill_ = now;
  // Charged even when it overdraws: from a full 65536, taking 65536 passes with 0 left, and one
  // byte more at once gives a negative balance that only time makes good.
  left_ -= static_cast<double>(bytes);
  return left_ >= 0;
}

}  // namespace moravin::service
