/*
 * Builds the "[name @ address]" prefix that names a media-library object and its parent context,
 * and formats printf-style library messages into a growing std::string. Both prefix helpers read
 * the AVClass pointer stored as an object's first member. AppendFormat lets the prefix go through
 * the same formatting path as the messages.
 */
#include "media/log/log_object_prefix.h"

#include <array>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

void AppendFormat(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendLibraryMessage(text, format, args);
  va_end(args);
}

// A logging object's first member is its AVClass pointer; a null object has no class.
const AVClass* ClassOf(void* object) { return object ? *static_cast<const AVClass* const*>(object) : nullptr; }

const char* ItemNameOf(const AVClass* avClass, void* object) {
  return avClass->item_name ? avClass->item_name(object) : avClass->class_name;
}

// The offset is the byte position, inside the object, of a pointer to the parent context; zero
// means the class names no parent.
void* ParentOf(const AVClass* avClass, void* object) {
  if (avClass->parent_log_context_offset == 0) return nullptr;
  return *reinterpret_cast<void**>(static_cast<uint8_t*>(object) + avClass->parent_log_context_offset);
}

}  // namespace

std::string LibraryMessagePrefix(void* AObject) {
  std::string prefix;
  const AVClass* avClass = ClassOf(AObject);
  if (!avClass) return prefix;
  void* parent = ParentOf(avClass, AObject);
  if (const AVClass* parentClass = ClassOf(parent)) {
    AppendFormat(prefix, "[%s @ %p] ", ItemNameOf(parentClass, parent), parent);
  }
  AppendFormat(prefix, "[%s @ %p]", ItemNameOf(avClass, AObject), AObject);
  return prefix;
}

void AppendLibraryMessage(std::string& AText, const char* AFormat, va_list AArgs) {
  // Most messages fit the stack buffer; a longer one is formatted again into
  // the text itself, now that its length is known.
  std::array<char, 2048> buffer;
  va_list args;
  // A va_list is consumed by vsnprintf, so each pass works on a copy, keeping AArgs usable for the
  // second pass and for the caller.
  va_copy(args, AArgs);
  // vsnprintf returns the full length the message needs even when it truncates, so 2048 or more
  // means a second pass.
  const int length = std::vsnprintf(buffer.data(), buffer.size(), AFormat, args);
  va_end(args);
  if (length < 0) return;  // an encoding error: the C library gives no text
  if (static_cast<size_t>(length) < buffer.size()) {
    AText.append(buffer.data(), static_cast<size_t>(length));
    return;
  }
  const size_t start = AText.size();
  // The extra byte takes vsnprintf's terminating null, which the final resize cuts off again.
  AText.resize(start + static_cast<size_t>(length) + 1);
  va_copy(args, AArgs);
  std::vsnprintf(AText.data() + start, static_cast<size_t>(length) + 1, AFormat, args);
  va_end(args);
  AText.resize(start + static_cast<size_t>(length));
}

}  // namespace media
