/* A control plugin (ALSA external control interface) standing for the board's codec in the codec
   tests: the "default" card of the tests' own ALSA configuration. */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "TestMixerState.h"

/* Positional, so it must follow the field order of TestMixerState: both elements offered, listing
   works, volume from 0 to 255, counters and stored values at zero. It has external linkage, and
   its name must stay equal to TEST_MIXER_STATE_SYMBOL. */
struct TestMixerState codec_test_mixer_state = {
    1, 1, 0, 0, 255, 0, 0, 0, {0, 0}, {0, 0}};

/* Each key is both the index into element_names and the key handed to ALSA, so the two orders must
   agree. */
enum
{
    SWITCH_KEY = 0,
    VOLUME_KEY = 1,
    KEY_COUNT = 2
};

static const char* const element_names[KEY_COUNT] = {"Output Mixer HiFi Playback Switch", "Master Playback Volume"};

/* Reads the knob afresh on each call, so a change between operations takes effect at once. The
   knobs must be 0 or 1, because mixer_elem_count adds them up. */
static int offered(int key)
{
    return key == SWITCH_KEY ? codec_test_mixer_state.hasSwitch : codec_test_mixer_state.hasVolume;
}

static long* values(int key)
{
    return key == SWITCH_KEY ? codec_test_mixer_state.switches : codec_test_mixer_state.volumes;
}

static void mixer_close(snd_ctl_ext_t* ext)
{
    ++codec_test_mixer_state.closes;
    free(ext);
}

static int mixer_elem_count(snd_ctl_ext_t* ext)
{
    (void)ext;
    return offered(SWITCH_KEY) + offered(VOLUME_KEY);
}

static int mixer_elem_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id)
{
    (void)ext;
    if (codec_test_mixer_state.failList)
    {
        return -EIO;
    }
    for (int key = 0; key < KEY_COUNT; ++key)
    {
        /* offset counts offered elements only: a hidden one fails the first test, so offset is not
           decremented. With hasSwitch 0, offset 0 skips the switch and yields the volume. */
        if (offered(key) && offset-- == 0)
        {
            snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
            snd_ctl_elem_id_set_name(id, element_names[key]);
            return 0;
        }
    }
    return -EINVAL;
}

static snd_ctl_ext_key_t mixer_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id)
{
    (void)ext;
    const char* name = snd_ctl_elem_id_get_name(id);
    for (int key = 0; key < KEY_COUNT; ++key)
    {
        /* Only the name is compared, and a hidden element is not found even by its right name. */
        if (offered(key) && strcmp(name, element_names[key]) == 0)
        {
            return (snd_ctl_ext_key_t)key;
        }
    }
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int mixer_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* access,
                               unsigned int* count)
{
    (void)ext;
    *type = key == SWITCH_KEY ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *access = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 2;
    return 0;
}

static int mixer_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* minimum, long* maximum,
                                  long* step)
{
    (void)ext;
    *minimum = key == SWITCH_KEY ? 0 : codec_test_mixer_state.volumeMin;
    *maximum = key == SWITCH_KEY ? 1 : codec_test_mixer_state.volumeMax;
    *step = 1;
    return 0;
}

static int mixer_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    (void)ext;
    /* Two longs, matching the count of 2 from mixer_get_attribute. */
    memcpy(value, values((int)key), 2 * sizeof(long));
    return 0;
}

static int mixer_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value)
{
    (void)ext;
    long* stored = values((int)key);
    /* Compared before the copy overwrites the old values. ALSA takes 1 as changed and 0 as
       unchanged: writing 255, 255 over 0, 0 returns 1, the same again returns 0, yet writes
       reaches 2. */
    const int changed = stored[0] != value[0] || stored[1] != value[1];
    memcpy(stored, value, 2 * sizeof(long));
    ++codec_test_mixer_state.writes;
    return changed;
}

static void mixer_subscribe_events(snd_ctl_ext_t* ext, int subscribe)
{
    (void)ext;
    (void)subscribe;
}

static int mixer_read_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* event_mask)
{
    (void)ext;
    (void)id;
    (void)event_mask;
    /* There is never an event to deliver, which fits the poll_fd of -1. */
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t mixer_callbacks = {
    .close = mixer_close,
    .elem_count = mixer_elem_count,
    .elem_list = mixer_elem_list,
    .find_elem = mixer_find_elem,
    .get_attribute = mixer_get_attribute,
    .get_integer_info = mixer_get_integer_info,
    .read_integer = mixer_read_integer,
    .write_integer = mixer_write_integer,
    .subscribe_events = mixer_subscribe_events,
    .read_event = mixer_read_event,
};

SND_CTL_PLUGIN_DEFINE_FUNC(codec_test_mixer)
{
    (void)root;
    (void)conf;
    /* Zeroed, so the fields not set below hold no garbage. */
    snd_ctl_ext_t* ext = calloc(1, sizeof *ext);
    if (ext == NULL)
    {
        return -ENOMEM;
    }
    ext->version = SND_CTL_EXT_VERSION;
    ext->card_idx = 0;
    strcpy(ext->id, "CodecTest");
    strcpy(ext->driver, "CodecTest");
    strcpy(ext->name, "Codec test mixer");
    strcpy(ext->longname, "Codec test mixer");
    strcpy(ext->mixername, "Codec test mixer");
    ext->poll_fd = -1;
    ext->callback = &mixer_callbacks;
    const int err = snd_ctl_ext_create(ext, name, mode);
    if (err < 0)
    {
        /* No handle exists to call mixer_close, so ext is freed here; after success mixer_close
           frees it. opens therefore counts successful opens only. */
        free(ext);
        return err;
    }
    ++codec_test_mixer_state.opens;
    *handlep = ext->handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(codec_test_mixer);
