// The libasound calls the ALSA sound object makes, as one table, so that a test can put a
// scripted device in place of the library. Used at open, transfer and close, never per sample.
#pragma once

#include <alsa/asoundlib.h>

namespace Sgl {
namespace alsa_detail {

struct Calls {
  int (*pcm_open)(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode);
  int (*pcm_close)(snd_pcm_t* pcm);
  int (*pcm_drain)(snd_pcm_t* pcm);
  int (*pcm_nonblock)(snd_pcm_t* pcm, int nonblock);
  int (*pcm_prepare)(snd_pcm_t* pcm);
  int (*pcm_wait)(snd_pcm_t* pcm, int timeout_ms);
  int (*pcm_recover)(snd_pcm_t* pcm, int err, int silent);
  snd_pcm_sframes_t (*pcm_writei)(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size);
  snd_pcm_sframes_t (*pcm_readi)(snd_pcm_t* pcm, void* buffer, snd_pcm_uframes_t size);
  int (*hw_any)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
  int (*hw_set_access)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_access_t access);
  int (*hw_set_format)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format);
  int (*hw_set_channels)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int channels);
  int (*hw_set_rate_near)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, unsigned int* rate,
                          int* dir);
  int (*hw_set_buffer_size)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_uframes_t size);
  int (*hw_set_period_size_near)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params,
                                 snd_pcm_uframes_t* frames, int* dir);
  int (*hw_params)(snd_pcm_t* pcm, snd_pcm_hw_params_t* params);
  // Read back after hw_params: what the device settled on.
  int (*hw_get_channels)(const snd_pcm_hw_params_t* params, unsigned int* channels);
  int (*hw_get_format)(const snd_pcm_hw_params_t* params, snd_pcm_format_t* format);
};

// libasound itself.
const Calls& LibraryCalls();
// The table sound objects constructed from now on use; null restores libasound.
void UseCalls(const Calls* calls);
const Calls* CurrentCalls();

// The format for a sample width in bytes and a byte order; `fallback` gives the integer format
// tried when a device refuses 4-byte floats. SND_PCM_FORMAT_UNKNOWN for an unsupported width.
snd_pcm_format_t FormatFor(unsigned bytes_per_sample, bool little_endian, bool fallback);

// Byte order of the build target, fixed at compile time.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace alsa_detail
}  // namespace Sgl
