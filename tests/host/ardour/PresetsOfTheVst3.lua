-- In Ardour 7, headless: the VST3 on a track, with its factory preset files where Ardour
-- looks for them. Each factory preset is listed and loads, moving the parameters away from
-- their defaults; a user preset saved at the defaults then loads and sets them back.
-- Exits with 1, saying why, at the first that does not.
io.stdout:setvbuf ("no")

local function fail (why)
    print ("FAIL: " .. why)
    os.exit (1)
end

-- A few cycles of the dummy engine: the wrapper tells Ardour of new values from its own
-- message thread, and Ardour reads them in its next cycle.
local function settle ()
    for _ = 1, 20 do ARDOUR.LuaAPI.usleep (20000) end
    if not ARDOUR.LuaAPI.wait_for_process_callback (10, 2000) then fail ("the engine does not run") end
end

local function shown (proc)
    local values = {}
    for i = 0, 6 do values[i + 1] = ARDOUR.LuaAPI.get_processor_param (proc, i, true) end
    return values
end

local function describe (values)
    local parts = {}
    for i, v in ipairs (values) do parts[i] = string.format ("%.6g", v) end
    return table.concat (parts, " ")
end

local function same (a, b)
    for i = 1, 7 do
        if math.abs (a[i] - b[i]) > 1e-6 then return false end
    end
    return true
end

local function load (plugin, proc, label)
    local preset = plugin:preset_by_label (label)
    if not preset then fail ("\"" .. label .. "\" is not listed") end
    if not plugin:load_preset (preset) then fail ("\"" .. label .. "\" does not load") end
    settle ()
    local values = shown (proc)
    print (string.format ("%-16s %s", label, describe (values)))
    return values
end

AudioEngine:set_backend ("None (Dummy)", "", "")
Session = create_session (os.getenv ("QUILLBRAMBLE_SESSION"), "presets", 48000)
if not Session then fail ("no session") end

local track = Session:new_audio_track (1, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local proc = ARDOUR.LuaAPI.new_plugin (Session, "ABCDEF019182FAEB4F7374725175696C", ARDOUR.PluginType.VST3, "")
if proc:isnil() then fail ("Ardour does not find the VST3") end
track:add_processor_by_index (proc, 0, nil, true)
settle ()

local plugin = proc:to_insert():plugin (0)
local defaults = shown (proc)
print (string.format ("%-16s %s", "defaults", describe (defaults)))
plugin:save_preset ("At the defaults")

local factory = 0
for label in os.getenv ("QUILLBRAMBLE_PRESETS"):gmatch ("[^\n]+") do
    if same (load (plugin, proc, label), defaults) then fail ("\"" .. label .. "\" leaves every parameter at its default") end
    factory = factory + 1
end
if factory == 0 then fail ("no factory preset given") end

if not same (load (plugin, proc, "At the defaults"), defaults) then fail ("the user preset does not set the defaults back") end

close_session ()
print ("PASS")
