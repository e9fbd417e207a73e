// The table of libasound calls in use (the library's own, or a test's scripted device) and the
// PCM format for a sample width.
#include "alsa_calls.h"

namespace Sgl {
namespace alsa_detail {

namespace {
// Keeps the table of libasound functions and a pointer to the table in use, which UseCalls
// switches and CurrentCalls hands out. The entries are matched by position, so their order must
// follow the members of Calls. FormatFor stands apart from the table and maps a sample width to a
// PCM format.
const Calls kLibrary = {
    snd_pcm_open,
    snd_pcm_close,
    snd_pcm_drain,
    snd_pcm_nonblock,
    snd_pcm_prepare,
    snd_pcm_wait,
    snd_pcm_recover,
    snd_pcm_writei,
    snd_pcm_readi,
    snd_pcm_hw_params_any,
    snd_pcm_hw_params_set_access,
    snd_pcm_hw_params_set_format,
    snd_pcm_hw_params_set_channels,
    snd_pcm_hw_params_set_rate_near,
    snd_pcm_hw_params_set_buffer_size,
    snd_pcm_hw_params_set_period_size_near,
    snd_pcm_hw_params,
    snd_pcm_hw_params_get_channels,
    snd_pcm_hw_params_get_format,
};
const Calls* current = &kLibrary;
}  // namespace

const Calls& LibraryCalls() { return kLibrary; }
// The pointer is stored, not the table, so a caller's table must outlive its use.
void UseCalls(const Calls* calls) { current = calls != nullptr ? calls : &kLibrary; }
const Calls* CurrentCalls() { return current; }

snd_pcm_format_t FormatFor(unsigned bytes_per_sample, bool little_endian, bool fallback) {
  switch (bytes_per_sample) {
    case 1: return SND_PCM_FORMAT_U8;
    case 2: return little_endian ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_S16_BE;
    // Three-byte samples travel in 32-bit integers, so each takes four bytes in the transfer
    // buffers.
    case 3: return little_endian ? SND_PCM_FORMAT_S32_LE : SND_PCM_FORMAT_S32_BE;
    case 4:
      if (fallback) return little_endian ? SND_PCM_FORMAT_S32_LE : SND_PCM_FORMAT_S32_BE;
      return little_endian ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_FLOAT_BE;
    case 8: return little_endian ? SND_PCM_FORMAT_FLOAT64_LE : SND_PCM_FORMAT_FLOAT64_BE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

}  // namespace alsa_detail
}  // namespace Sgl
