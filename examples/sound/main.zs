// sound: a looping music track that fades in over two seconds, a sound effect on top of it after
// three seconds, then the music fades out and the game ends.

SYSTEM_START:
    SOUND_SET name="se/"
    SOUND_SET name="bgm" file="music" loopCount=0 volume=200 fade=2000 play=1
    WAIT frames=180
    SOUND_SET name="se/chime" file="chime" loopCount=1 play=1
    WAIT frames=60
    SOUND_SET name="bgm" fade=1000 play=0
    WAIT frames=70
    EXIT
